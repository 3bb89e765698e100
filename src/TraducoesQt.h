#pragma once

#include <QString>

// The toolkit's own windows (the file and print dialogs, their standard
// buttons, a field's context menu) in the operator's language, from the
// toolkit's translations that the system installs; English, the toolkit's
// own, needs none. Only the texts of those windows: the toolkit's error
// texts that the program quotes (a socket's, a serial port's, the database
// driver's) stay as the toolkit words them.
namespace TraducoesQt {
// Follows `lingua` ("pt", "en", "nl"); nothing before the application
// object exists.
void aplicar(const QString &lingua);
}
