

	 
int main() {
}
