#include <cstdio>
#include <new>

#include "Application.h"
#include "Main.h"
#include "Memory.h"
#include "TitleBar.h"

int main(int argc, char* argv[]) {
    memory::SetUpHeap();
    try {
        TApplication application(argc, argv);
        return application.Run([] { return Framed(Form1 = new TForm1); });
    } catch (const std::bad_alloc&) {
        // Before there is a display to show a box on.
        std::fprintf(stderr, "Application Error: %s\n", TApplication::kOutOfMemory);
        return 1;
    }
}
