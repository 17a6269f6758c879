#include "cli/pipeline.h"
#include "platform/arguments.h"
#include "platform/console.h"

int main(int argc, char** argv) {
    vorlanthe::setConsoleEncoding(vorlanthe::detectConsoleEncoding());
    return vorlanthe::runVorlanthe(vorlanthe::programArguments(argc, argv));
}
