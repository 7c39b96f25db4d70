// Command-line tool over the table layer.
int main() { return 0; }
