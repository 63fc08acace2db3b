// Escapes decide where literals end: in "a\"b\\" the backslashes pair up, so the last quote closes
// it.
const char* s = "a\"b\\";
char c = '\'';
char d = '\\';
auto w = L"wide";
auto r = u8"\x41";
