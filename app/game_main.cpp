// Entry sequence of the program; filled in by the foundation work.
int gameMain(int, char**) { return 0; }
