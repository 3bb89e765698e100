#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_stmt;

// A select stepped on SQLite's own API, on the store's own connection (the
// same file layer, cache, pragmas and waits as every other statement), for
// reads of many rows: Qt's layer makes a QVariant of every column of every
// row, which costs about as much as SQLite's own step. Each column reads as
// Qt's driver and QVariant would give it (toInt, toDouble, toBool,
// toString), so a reader moved here reads the same values. The statement is
// prepared by this read alone and finalized when it goes, on every path.
class LeituraDireta
{
public:
    // Null when `db` is not an open SQLite connection: the reader then keeps
    // to Qt's layer.
    static sqlite3 *ligacaoDe(const QSqlDatabase &db);
    // Column `coluna` of the row `instrucao` stands on, as Qt's driver gives
    // it.
    static QVariant valorDaColuna(sqlite3_stmt *instrucao, int coluna);

    LeituraDireta(sqlite3 *ligacao, const QString &sql);
    ~LeituraDireta();
    LeituraDireta(const LeituraDireta &) = delete;
    LeituraDireta &operator=(const LeituraDireta &) = delete;

    // The next row: false at the end, or on a failure (prepared or stepped),
    // with erro() then set as the operator reads it.
    bool proxima();
    bool falhou() const { return !m_erro.isEmpty(); }
    QString erro() const { return m_erro; }

    bool nulo(int coluna) const;
    int inteiro(int coluna) const;
    // The column's integer as SQLite holds it, with no conversion: false
    // for a value of any other kind, which SQL compares with no integer.
    bool inteiroGuardado(int coluna, qint64 &valor) const;
    double numero(int coluna) const;
    bool logico(int coluna) const;
    QString texto(int coluna) const;
    // The same text as texto(), sharing the copy of the row before when it
    // holds the same: an item's family, colour and unit repeat over the
    // rows, and each row would keep a copy of its own.
    QString textoRepetido(int coluna);

private:
    // The column as Qt's driver gives it, for the values that are not of
    // their column's usual kind (a text in a number's column).
    QVariant valor(int coluna) const { return valorDaColuna(m_instrucao, coluna); }

    sqlite3 *m_ligacao = nullptr;
    sqlite3_stmt *m_instrucao = nullptr;
    bool m_fim = false;
    QString m_erro;
    // Per column, for textoRepetido: the row before's bytes and its text.
    struct Anterior {
        QByteArray bytes;
        QString texto;
    };
    QList<Anterior> m_anteriores;
};
