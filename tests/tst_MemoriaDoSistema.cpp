/*
 * Tests MemoriaDoSistema::disponivel against a made-up root folder rather than the real /proc and
 * /sys. Each row of disponivel_data gives the process's cgroup line, a mount table and the
 * control-group files. disponivel writes these with escrever under a temporary directory, next to
 * a fixed proc/meminfo. It then compares the returned byte count with the row's MiB.
 * semFicheirosNadaSeSabe calls the function on an empty root instead.
 */
#include "MemoriaDoSistema.h"
#include "PastaTeste.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// What the system gives, read from the files Linux keeps for it, laid out
// in a folder as on a machine: the system's available memory, and the
// limits of the process's control groups in cgroup v1 and v2, its own group
// or one above it, mounted at the root of the hierarchy or, in a container,
// at the process's own group.
namespace {
// One mebibyte; the rows give their sizes in MiB, and numero and estado turn them into bytes.
const qint64 MIB = 1024 * 1024;
// Files under the root: a path and its content.
using Ficheiros = QList<QPair<QString, QByteArray>>;
// The mount points that MOUNTINFO_V1_E_V2 names for the memory hierarchy (v1) and the unified one
// (v2); group files are written under them.
const QString V1 = QStringLiteral("sys/fs/cgroup/memory");
const QString V2 = QStringLiteral("sys/fs/cgroup/unified");

// Uses /proc/self/mountinfo's layout: the fourth field is the group the mount shows as its root,
// the fifth is where it is mounted, and the type follows the " - ". Here both hierarchies show
// their root "/".
const char *const MOUNTINFO_V1_E_V2 =
    "35 31 0:32 / /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n"
    "41 31 0:38 / /sys/fs/cgroup/unified rw,relatime - cgroup2 cgroup2 rw\n";
// A container's: each hierarchy's mount shows the container's group as its root.
const char *const MOUNTINFO_CONTENTOR =
    "35 31 0:32 /lxc/caixa /sys/fs/cgroup/memory rw,relatime - cgroup cgroup rw,memory\n";

// Makes the file's folders first. A failing QVERIFY here marks the test failed but returns only
// from this helper.
void escrever(const QString &raiz, const QString &caminho, const QByteArray &texto)
{
    const QString ficheiro = QDir(raiz).filePath(caminho);
    QVERIFY(QDir().mkpath(QFileInfo(ficheiro).absolutePath()));
    QFile f(ficheiro);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(texto) == texto.size());
}

// Gives bytes with the trailing newline the kernel's files end with, e.g. numero(512) gives
// 536870912.
QByteArray numero(qint64 mib)
{
    return QByteArray::number(mib * MIB) + '\n';
}

// A memory.stat whose file pages are `mib`, half inactive, half active: v1's
// hierarchical keys or v2's.
QByteArray estado(qint64 mib, bool v2)
{
    // Only the two file keys count: the rows' expected values leave anon out (512 − 300 + 100 =
    // 312), and foo is there to be passed over.
    const QByteArray prefixo = v2 ? "" : "total_";
    return "anon 1\n" + prefixo + "inactive_file " + QByteArray::number(mib * MIB / 2) + '\n' + prefixo + "active_file "
           + QByteArray::number(mib * MIB / 2) + "\nfoo 3\n";
}
} // namespace

class TesteMemoriaDoSistema : public QObject
{
    Q_OBJECT
private slots:
    void disponivel_data();
    void disponivel();
    void semFicheirosNadaSeSabe();
};

void TesteMemoriaDoSistema::disponivel_data()
{
    QTest::addColumn<QByteArray>("cgroup");
    QTest::addColumn<QByteArray>("mountinfo");
    QTest::addColumn<Ficheiros>("ficheiros");
    QTest::addColumn<qint64>("esperadoMib");
    // The v1 memory controller's line at /terminal/pos, beside the v2 line at the root.
    const QByteArray emV1 = "4:memory:/terminal/pos\n0::/\n";
    // No limit anywhere: MemAvailable's 3072000 kB is 3000 MiB.
    QTest::newRow("no group: MemAvailable") << QByteArray("0::/\n") << QByteArray(MOUNTINFO_V1_E_V2) << Ficheiros{} << qint64(3000);
    // Limit less usage, with the file pages given back: 512 − (300 − 100) = 312.
    QTest::newRow("v1 limit: 512 less 300 held, 100 of them files")
        << emV1 << QByteArray(MOUNTINFO_V1_E_V2)
        << Ficheiros{{V1 + "/terminal/pos/memory.limit_in_bytes", numero(512)},
                 {V1 + "/terminal/pos/memory.usage_in_bytes", numero(300)},
                 {V1 + "/terminal/pos/memory.stat", estado(100, false)}}
        << qint64(312);
    // This value counts as no limit, so the answer is MemAvailable's 3000.
    QTest::newRow("v1 without a limit: its huge value")
        << emV1 << QByteArray(MOUNTINFO_V1_E_V2)
        << Ficheiros{{V1 + "/terminal/pos/memory.limit_in_bytes", "9223372036854771712\n"},
                 {V1 + "/terminal/pos/memory.usage_in_bytes", numero(300)}}
        << qint64(3000);
    // Each level gives limit − usage + file pages, and the least wins. The own group has no
    // memory.stat, giving 2048 − 100 = 1948; the group above gives 768 − 600 + 0 = 168.
    QTest::newRow("v1 limit of the group above, the least")
        << emV1 << QByteArray(MOUNTINFO_V1_E_V2)
        << Ficheiros{{V1 + "/terminal/pos/memory.limit_in_bytes", numero(2048)},
                 {V1 + "/terminal/pos/memory.usage_in_bytes", numero(100)},
                 {V1 + "/terminal/memory.limit_in_bytes", numero(768)},
                 {V1 + "/terminal/memory.usage_in_bytes", numero(600)},
                 {V1 + "/terminal/memory.stat", estado(0, false)}}
        << qint64(168);
    // The cgroup path equals the mount's root, so the group's files sit at the mount point itself:
    // 1024 − 24 = 1000.
    QTest::newRow("v1 in a container: its group is the mount's root")
        << QByteArray("4:memory:/lxc/caixa\n") << QByteArray(MOUNTINFO_CONTENTOR)
        << Ficheiros{{V1 + "/memory.limit_in_bytes", numero(1024)}, {V1 + "/memory.usage_in_bytes", numero(24)}}
        << qint64(1000);
    // The v2 names: memory.max, memory.current and memory.stat without the total_ prefix give 1024
    // − (200 − 50) = 874.
    QTest::newRow("v2 limit: 1024 less 200 held, 50 of them files")
        << QByteArray("0::/pos.slice/pos\n") << QByteArray(MOUNTINFO_V1_E_V2)
        << Ficheiros{{V2 + "/pos.slice/pos/memory.max", numero(1024)},
                 {V2 + "/pos.slice/pos/memory.current", numero(200)},
                 {V2 + "/pos.slice/pos/memory.stat", estado(50, true)}}
        << qint64(874);
    // "max" is v2's no limit, so only the parent counts: 512 − 256 = 256.
    QTest::newRow("v2 max here, a limit above")
        << QByteArray("0::/pos.slice/pos\n") << QByteArray(MOUNTINFO_V1_E_V2)
        << Ficheiros{{V2 + "/pos.slice/pos/memory.max", "max\n"},
                 {V2 + "/pos.slice/pos/memory.current", numero(200)},
                 {V2 + "/pos.slice/memory.max", numero(512)},
                 {V2 + "/pos.slice/memory.current", numero(256)}}
        << qint64(256);
    // 100 − 150 would be negative; the answer stops at 0.
    QTest::newRow("v2 held past its limit: nothing left")
        << QByteArray("0::/pos\n") << QByteArray(MOUNTINFO_V1_E_V2)
        << Ficheiros{{V2 + "/pos/memory.max", numero(100)}, {V2 + "/pos/memory.current", numero(150)}} << qint64(0);
    // 8192 − 150 = 8042 is more than MemAvailable's 3000, so the smaller of the two is returned.
    QTest::newRow("a limit above what the system has: MemAvailable")
        << QByteArray("0::/pos\n") << QByteArray(MOUNTINFO_V1_E_V2)
        << Ficheiros{{V2 + "/pos/memory.max", numero(8192)}, {V2 + "/pos/memory.current", numero(150)}} << qint64(3000);
}

void TesteMemoriaDoSistema::disponivel()
{
    QFETCH(QByteArray, cgroup);
    QFETCH(QByteArray, mountinfo);
    QFETCH(Ficheiros, ficheiros);
    QFETCH(qint64, esperadoMib);
    // The folder and every file written into it are removed when it goes out of scope.
    QTemporaryDir raiz(PastaTeste::modelo());
    QVERIFY(raiz.isValid());
    // The same meminfo for every row; of its lines only MemAvailable shows in the expected values.
    escrever(raiz.path(), "proc/meminfo", "MemTotal:        4000000 kB\nMemFree:  100 kB\nMemAvailable:    3072000 kB\n");
    escrever(raiz.path(), "proc/self/cgroup", cgroup);
    escrever(raiz.path(), "proc/self/mountinfo", mountinfo);
    for (const auto &[caminho, texto] : ficheiros)
        escrever(raiz.path(), caminho, texto);
    // The function answers in bytes, the rows in MiB.
    QCOMPARE(MemoriaDoSistema::disponivel(raiz.path()), esperadoMib * MIB);
}

void TesteMemoriaDoSistema::semFicheirosNadaSeSabe()
{
    QTemporaryDir raiz(PastaTeste::modelo());
    QVERIFY(raiz.isValid());
    // An empty root, not even proc/meminfo: -1.
    QCOMPARE(MemoriaDoSistema::disponivel(raiz.path()), qint64(-1));
}

QTEST_GUILESS_MAIN(TesteMemoriaDoSistema)
#include "tst_MemoriaDoSistema.moc"
