#include "ui/application.h"

int main(int argc, char** argv) {
    return velmor8::ui::RunVelmor8(argc, argv);
}
