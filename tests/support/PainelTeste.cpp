/*
 * Finds a touch dialog's panel as the widget of the first proxy item in the dialog's graphics
 * scene, and builds on it lookups of the panel's visible buttons and labels. It also saves
 * screenshots when VELMORANTE_CAPTURAS names a folder, and supplies the data rows and file-name
 * suffixes of screenshot tests. JanelaDeCaptura builds a main window at a chosen size in a chosen
 * language and sets the global language back to pt when it is destroyed.
 */
#include "PainelTeste.h"

#include "I18n.h"
#include "MainWindow.h"
#include "TextoQuebravel.h"

#include <QDir>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QLabel>
#include <QPushButton>
#include <QTest>

QWidget *PainelTeste::painel(QWidget &dialogo)
{
    const auto *cena = dialogo.findChild<QGraphicsScene *>();
    if (!cena)
        return nullptr;
    // The first proxy found wins; items() lists in descending stacking order, so with several
    // proxies the topmost one is returned.
    for (QGraphicsItem *item : cena->items()) {
        if (auto *proxy = qgraphicsitem_cast<QGraphicsProxyWidget *>(item))
            return proxy->widget();
    }
    return nullptr;
}

QPushButton *PainelTeste::botao(QWidget &dialogo, const QString &texto)
{
    if (QWidget *p = painel(dialogo)) {
        for (QPushButton *b : p->findChildren<QPushButton *>()) {
            // Hidden buttons are skipped, so a button hidden away is never returned even when its
            // text matches.
            if (b->text() == texto && !b->isHidden())
                return b;
        }
    }
    // qFail records the failure but does not leave the calling test, so the caller gets null and
    // must not dereference it.
    QTest::qFail(qPrintable(QStringLiteral("no button '%1' on the panel").arg(texto)), __FILE__, __LINE__);
    return nullptr;
}

QStringList PainelTeste::rotulos(QWidget &dialogo)
{
    QStringList textos;
    if (QWidget *p = painel(dialogo)) {
        for (const QLabel *r : p->findChildren<QLabel *>()) {
            if (!r->isHidden())
                textos << r->text();
        }
    }
    return textos;
}

void PainelTeste::capturar(QWidget &dialogo, const QString &nome)
{
    const QString pasta = qEnvironmentVariable("VELMORANTE_CAPTURAS");
    if (pasta.isEmpty())
        return;
    QDir().mkpath(pasta);
    dialogo.show();
    // The short wait lets the newly shown dialog lay out and paint before grab() takes its
    // picture.
    QTest::qWait(50);
    dialogo.grab().save(QDir(pasta).filePath(nome + QStringLiteral(".png")));
}

void PainelTeste::casosDeCaptura()
{
    QTest::addColumn<QSize>("tamanho");
    QTest::addColumn<QString>("lingua");
    // Six rows in all, both sizes for each language: "1024x768 pt", then "1920x1080 pt", and so
    // on.
    for (const char *lingua : {"pt", "en", "nl"}) {
        QTest::newRow(qPrintable(QStringLiteral("1024x768 %1").arg(lingua))) << QSize(1024, 768) << lingua;
        QTest::newRow(qPrintable(QStringLiteral("1920x1080 %1").arg(lingua))) << QSize(1920, 1080) << lingua;
    }
}

QString PainelTeste::sufixoDeCaptura(const QSize &tamanho, const QString &lingua)
{
    return QStringLiteral("%1x%2_%3").arg(tamanho.width()).arg(tamanho.height()).arg(lingua);
}

QString PainelTeste::textoDe(const QObject &pai, const QString &nome)
{
    const auto *rotulo = filho<QLabel>(pai, nome);
    return rotulo ? TextoQuebravel::semQuebras(rotulo->text()) : QString();
}

JanelaDeCaptura::JanelaDeCaptura(DatabaseManager *db, const QSize &tamanho, const QString &lingua) : m_db(db)
{
    // The language is set before the window is built, so the window's texts come out in it.
    I18n::definirIdiomaGlobal(db, lingua);
    m_janela = std::make_unique<MainWindow>(db);
    m_janela->setGeometry(QRect(QPoint(0, 0), tamanho));
}

JanelaDeCaptura::~JanelaDeCaptura()
{
    // The window goes first, while the chosen language still holds, and only then does the global
    // language return to pt.
    m_janela.reset();
    I18n::definirIdiomaGlobal(m_db, QStringLiteral("pt"));
}

bool JanelaDeCaptura::mostrada()
{
    m_janela->show();
    return QTest::qWaitForWindowExposed(m_janela.get());
}
