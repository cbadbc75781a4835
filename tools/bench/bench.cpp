// tovrel-bench: fixed positions searched to a fixed depth.
int main() { return 0; }
