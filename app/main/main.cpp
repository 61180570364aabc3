// The program's entry point.
int gameMain(int argc, char** argv);

int main(int argc, char** argv) { return gameMain(argc, argv); }
