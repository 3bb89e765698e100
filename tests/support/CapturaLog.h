#pragma once

#include <QStringList>
#include <QtGlobal>

// Records every log line while it lives, to assert on exact log texts.
class CapturaLog
{
public:
    CapturaLog();
    ~CapturaLog();

    QStringList linhas() const;
    QStringList linhas(QtMsgType tipo) const;
    bool contem(const QString &texto) const; // some line contains the text
    void limpar();
};
