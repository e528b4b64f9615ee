// crumble: the game. Parses the command line, starts the engine and runs frames.
#include "app/game_app.h"

int main(int argc, char** argv) { return crumble::app::RunGame(argc, argv); }
