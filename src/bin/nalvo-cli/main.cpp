// The companion program agents run as `nalvo`.
int main() { return 2; }
