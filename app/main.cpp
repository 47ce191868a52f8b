// The program's entry point: everything happens in the application object.
#include "kx470.h"

int main(int argc, char* argv[]) {
    return kx470::theApp.Run(argc, argv);
}
