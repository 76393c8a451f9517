// Entry point of quorbel.exe.
#include <cstdlib>
#include <exception>

#include "app/startup.h"

// What an uncaught exception ends the program with. The toolchain's own handler first
// prints the exception's demangled type to a console this program never has, and brings
// a 45 KB demangler into the exe for that; the abort that follows is the same.
namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx

int WINAPI WinMain(HINSTANCE instance, HINSTANCE /*previous*/, LPSTR commandLine, int showCommand) {
    return quorbel::runQuorbel(instance, commandLine, showCommand);
}
