#include "MemoriaDoSistema.h"

#include <QDir>
#include <QFile>
#include <QList>

#include <algorithm>

namespace {
// cgroup v1 writes "no limit" as a huge number near 2^63, rounded to pages.
const qint64 SEM_LIMITE_V1 = qint64(1) << 60;

// The lines of a small file the kernel keeps; none when it cannot be read.
QList<QByteArray> linhas(const QString &caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll().split('\n');
}

// The number a file holds alone, or -1; `semLimite` answers for "max".
qint64 numero(const QString &caminho, qint64 semLimite = -1)
{
    const QByteArray texto = linhas(caminho).value(0).trimmed();
    if (texto == "max")
        return semLimite;
    bool ok = false;
    const qint64 valor = texto.toLongLong(&ok);
    return ok ? valor : -1;
}

// The value of `chave` in a file of "key value" lines (`memory.stat`), or of
// "Key: value kB" lines (`meminfo`, in bytes then); 0 when absent.
qint64 valorDe(const QList<QByteArray> &texto, const QByteArray &chave, qint64 unidade = 1)
{
    for (const QByteArray &linha : texto) {
        const QList<QByteArray> partes = linha.simplified().split(' ');
        if (partes.size() >= 2 && (partes.at(0) == chave || partes.at(0) == chave + ':'))
            return partes.at(1).toLongLong() * unidade;
    }
    return 0;
}

// One kind of control group: its entry in /proc/self/cgroup, how its mount
// is named in mountinfo, and the files of its limit, its usage and its file
// pages.
struct Hierarquia
{
    bool v2;
    const char *limite;
    const char *uso;
    const char *inativos;
    const char *ativos;
};
const Hierarquia V1{false, "memory.limit_in_bytes", "memory.usage_in_bytes", "total_inactive_file", "total_active_file"};
const Hierarquia V2{true, "memory.max", "memory.current", "inactive_file", "active_file"};

// The group of this process in `h`, as its path inside the hierarchy; empty
// when it is in none.
QString grupoDoProcesso(const QString &raiz, const Hierarquia &h)
{
    for (const QByteArray &linha : linhas(QDir(raiz).filePath(QStringLiteral("proc/self/cgroup")))) {
        const QList<QByteArray> campos = linha.split(':');
        if (campos.size() < 3)
            continue;
        const bool doV2 = campos.at(0) == "0" && campos.at(1).isEmpty();
        if (h.v2 ? doV2 : campos.at(1).split(',').contains("memory"))
            return QString::fromUtf8(linha.mid(campos.at(0).size() + campos.at(1).size() + 2));
    }
    return {};
}

// Where `h` is mounted, and the path inside it the mount shows as its root;
// false when it is not mounted.
bool montagem(const QString &raiz, const Hierarquia &h, QString &ponto, QString &base)
{
    for (const QByteArray &linha : linhas(QDir(raiz).filePath(QStringLiteral("proc/self/mountinfo")))) {
        const QList<QByteArray> campos = linha.split(' ');
        const qsizetype traco = campos.indexOf("-");
        if (traco < 5 || traco + 3 >= campos.size())
            continue;
        const QByteArray tipo = campos.at(traco + 1);
        const bool serve = h.v2 ? tipo == "cgroup2" : tipo == "cgroup" && campos.value(traco + 3).split(',').contains("memory");
        if (!serve)
            continue;
        base = QString::fromUtf8(campos.at(3));
        ponto = QString::fromUtf8(campos.at(4));
        return true;
    }
    return false;
}

// What the group in `pasta` leaves: its limit less what it holds that the
// kernel cannot take back; -1 when it has no limit.
qint64 deixadoPeloGrupo(const QString &pasta, const Hierarquia &h)
{
    const qint64 limite = numero(pasta + QLatin1Char('/') + QLatin1String(h.limite));
    if (limite < 0 || limite >= SEM_LIMITE_V1)
        return -1;
    const QList<QByteArray> estado = linhas(pasta + QStringLiteral("/memory.stat"));
    const qint64 ficheiros = valorDe(estado, h.inativos) + valorDe(estado, h.ativos);
    const qint64 uso = std::max<qint64>(0, numero(pasta + QLatin1Char('/') + QLatin1String(h.uso)) - ficheiros);
    return std::max<qint64>(0, limite - uso);
}

// The least that the groups of this process in `h` leave, from its own up
// to the hierarchy's root; -1 when none has a limit.
qint64 deixadoNaHierarquia(const QString &raiz, const Hierarquia &h)
{
    QString grupo = grupoDoProcesso(raiz, h);
    QString ponto;
    QString base;
    if (grupo.isEmpty() || !montagem(raiz, h, ponto, base))
        return -1;
    if (base != QLatin1String("/") && grupo.startsWith(base))
        grupo = grupo.mid(base.size());
    qint64 menor = -1;
    for (;;) {
        const qint64 deixado = deixadoPeloGrupo(QDir(raiz).filePath(ponto.mid(1) + grupo), h);
        if (deixado >= 0 && (menor < 0 || deixado < menor))
            menor = deixado;
        if (grupo.isEmpty() || grupo == QLatin1String("/"))
            return menor;
        grupo = grupo.left(std::max<qsizetype>(0, grupo.lastIndexOf(QLatin1Char('/'))));
    }
}
} // namespace

qint64 MemoriaDoSistema::disponivel(const QString &raiz)
{
    const QList<QByteArray> meminfo = linhas(QDir(raiz).filePath(QStringLiteral("proc/meminfo")));
    qint64 menor = meminfo.isEmpty() ? -1 : valorDe(meminfo, "MemAvailable", 1024);
    for (const Hierarquia &h : {V1, V2}) {
        const qint64 deixado = deixadoNaHierarquia(raiz, h);
        if (deixado >= 0 && (menor < 0 || deixado < menor))
            menor = deixado;
    }
    return menor;
}
