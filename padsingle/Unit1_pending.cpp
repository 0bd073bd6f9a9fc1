// TForm1: the commands whose work comes with the status line, the language tables and the
// About box. Until then they do nothing; each moves to its own file when it is built.

#include "padsingle/Unit1.h"

namespace padsingle {

void TForm1::UpdateStatusLine() {}
void TForm1::ApplyLanguage() {}
void TForm1::English1Click() {}
void TForm1::Russian1Click() {}
void TForm1::About1Click() {}

} // namespace padsingle
