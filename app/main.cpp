#include "Main.h"
#include "Application.h"
#include "TitleBar.h"

int main(int argc, char* argv[]) {
    TApplication application(argc, argv);
    return application.Run([] { return Framed(Form1 = new TForm1); });
}
