/*
 * Sets the detected console encoding first, then maps the program's result for these arguments to
 * an exit code.
 */
#include "cli/program.h"
#include "platform/arguments.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    vorlanthe::setConsoleEncoding(vorlanthe::detectConsoleEncoding());
    return vorlanthe::exitCode(vorlanthe::runVorlanthe(vorlanthe::programArguments(argc, argv)));
}
