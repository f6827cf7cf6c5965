// Program entry. Filled in with the application shell.
int main() { return 0; }
