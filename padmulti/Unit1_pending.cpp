// TForm1: the commands whose work comes with the appearance, view, language, printing and
// About features. Until then they do nothing; each moves to its own file when it is built.

#include "padmulti/Unit1.h"

void TForm1::English1Click() {}
void TForm1::Russian1Click() {}
void TForm1::About1Click() {}
