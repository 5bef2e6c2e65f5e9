// The program FinoraCenter: the hub for the user's tax-case files.
#include "finoracenterstartup.h"

int main(int argc, char* argv[])
{
    return FinoraCenterStartup::run(argc, argv);
}
