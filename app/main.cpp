#include "Application.h"
#include "Main.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    return application.Run([] { return Form1 = new TForm1; });
}
