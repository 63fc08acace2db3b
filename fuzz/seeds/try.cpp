void h() try {
  throw 1;
} catch (const std::exception& e) {
}
