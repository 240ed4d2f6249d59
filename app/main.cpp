#include "Main.h"
#include "Application.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    return application.Run([] { return Form1 = new TForm1; });
}
