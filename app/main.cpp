// The program's entry point: everything happens in the application object.
#include "logger/PreciseSleep.h"
#include "app/kx470.h"

int main(int argc, char* argv[]) {
    // Each logger command is followed by a 30 ms pause; waking on time keeps a download short.
    kx470::ReduceTimerSlack();
    return kx470::theApp.Run(argc, argv);
}
