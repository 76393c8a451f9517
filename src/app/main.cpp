// Entry point of quorbel.exe.
#include "app/startup.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine, int showCommand) {
    return quorbel::runQuorbel(instance, commandLine, showCommand);
}
