#include "DatabaseManager.h"

#include "AppFiscal.h"
#include "CofreSegredos.h"
#include "ConferenciaNoDisco.h"
#include "ConsultasPreparadas.h"
#include "DialetoSql.h"
#include "FalhaSqlite.h"
#include "FiscalManager.h"
#include "I18n.h"
#include "ReceiptDialog.h"
#include "Relogio.h"
#include "Transacao.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QSqlError>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {
const char *const CODIGO_PROVISORIO = "FA12FA1";

// Prepares, binds and runs a statement; on failure `erro` holds the driver's
// text of the step that failed (a failed prepare keeps its own text).
bool correr(QSqlQuery &q, const QString &sql, const QVariantList &valores, QString &erro)
{
    if (q.prepare(sql)) {
        for (const QVariant &v : valores)
            q.addBindValue(v);
        if (q.exec())
            return true;
    }
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

// Only these tables carry numbered documents; their names are never taken
// from a caller's text.
enum class TabelaNumerada { Docs, Consultas };

QString nomeTabela(TabelaNumerada tabela)
{
    return tabela == TabelaNumerada::Docs ? QStringLiteral("docs") : QStringLiteral("consultas");
}

// Revision number as spreadsheet column letters: 0 = A, 25 = Z, 26 = AA.
QString docSerieLetra(int revisao)
{
    QString letras;
    for (int n = qMax(revisao, 0); n >= 0; n = n / 26 - 1)
        letras.prepend(QChar(u'A' + n % 26));
    return letras;
}

// Writes `valor` as `n` digits, zero-padded, ending at `fim`.
void algarismos(QChar *fim, int valor, int n)
{
    for (; n > 0; --n, valor /= 10)
        *--fim = QChar(u'0' + valor % 10);
}

// At least two digits: 0 to 99 zero-padded, any other number as written.
QString doisDigitos(int valor)
{
    if (valor < 0 || valor > 99)
        return QString::number(valor);
    QString texto(2, u'0');
    algarismos(texto.data() + 2, valor, 2);
    return texto;
}

// The stored forms "yyyy-MM-dd" and "HH:mm:ss", written straight from the
// numbers: a format pattern is parsed again at every call, and every sale is
// dated. A year outside four digits takes the pattern's way.
QString textoData(const QDate &dia)
{
    if (!dia.isValid() || dia.year() < 0 || dia.year() > 9999)
        return dia.toString(QStringLiteral("yyyy-MM-dd"));
    QString texto(10, u'-');
    algarismos(texto.data() + 4, dia.year(), 4);
    algarismos(texto.data() + 7, dia.month(), 2);
    algarismos(texto.data() + 10, dia.day(), 2);
    return texto;
}

QString textoHora(const QTime &hora)
{
    if (!hora.isValid())
        return QString();
    QString texto(8, u':');
    algarismos(texto.data() + 2, hora.hour(), 2);
    algarismos(texto.data() + 5, hora.minute(), 2);
    algarismos(texto.data() + 8, hora.second(), 2);
    return texto;
}

// A list bound as one JSON text, read in SQL through json_each: one
// statement serves any number of values.
QString listaJson(const QJsonArray &valores)
{
    return QString::fromUtf8(QJsonDocument(valores).toJson(QJsonDocument::Compact));
}

// The same for ids, "[21,22]", written without a JSON document: every sale
// names its items.
QString listaJsonIds(const QList<int> &ids)
{
    QString texto(QLatin1Char('['));
    for (int id : ids) {
        if (texto.size() > 1)
            texto += QLatin1Char(',');
        texto += QString::number(id);
    }
    return texto + QLatin1Char(']');
}

// A text column as read; NULL stays a null text, so it is bound back as NULL.
QString textoLido(const LinhasLidas &q, int coluna)
{
    return q.nulo(coluna) ? QString() : QString::fromUtf8(q.texto(coluna));
}

// "yySSPP<letters>": year, store, terminal, revision letters.
QString serieDocumento(const QDate &dia, int loja, int posto, int revisao)
{
    return doisDigitos(dia.year() % 100) + doisDigitos(loja) + doisDigitos(posto) + docSerieLetra(revisao);
}

// The highest number per type in `serie`; false with the disk's text when a
// type could not be read, which would otherwise count as never numbered.
bool maxNumerosPorTipo(const QSqlDatabase &db, TabelaNumerada tabela, const QString &serie, QVariantMap &maximos,
                       QString &erro)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT tipo_doc, MAX(numero) AS mx FROM ") + nomeTabela(tabela)
              + QStringLiteral(" WHERE doc_serie = ? GROUP BY tipo_doc"));
    q.addBindValue(serie);
    if (q.exec()) {
        while (q.next())
            maximos.insert(QString::number(q.value(0).toInt()), q.value(1).toInt());
    }
    if (!q.lastError().isValid())
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

bool tabelaExiste(const QSqlDatabase &db, const QString &nome)
{
    QSqlQuery q(db);
    if (db_ehSqlite(db)) {
        q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=?"));
        q.addBindValue(nome);
        return q.exec() && q.next();
    }
    q.prepare(QStringLiteral("SHOW TABLES LIKE ?"));
    q.addBindValue(nome);
    return q.exec() && q.next();
}

void garantirTabelasDaVenda(const QSqlDatabase &db)
{
    const bool sqlite = db_ehSqlite(db);
    QSqlQuery q(db);
    if (!tabelaExiste(db, QStringLiteral("doc_consultas"))) {
        q.exec(sqlite ? QStringLiteral(
                   "CREATE TABLE doc_consultas (id INTEGER PRIMARY KEY AUTOINCREMENT, doc_id INTEGER NOT NULL, "
                   "consulta_id INTEGER NOT NULL, cm_doc_type VARCHAR(5) NOT NULL, cm_serie VARCHAR(20) NOT NULL, "
                   "cm_numero INTEGER NOT NULL, criado_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                   "UNIQUE (doc_id, consulta_id))")
                      : QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS doc_consultas (id INT AUTO_INCREMENT PRIMARY KEY, doc_id INT NOT NULL, "
                   "consulta_id INT NOT NULL, cm_doc_type VARCHAR(5) NOT NULL, cm_serie VARCHAR(20) NOT NULL, "
                   "cm_numero INT NOT NULL, criado_em TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
                   "UNIQUE KEY uk_doccons (doc_id, consulta_id))"));
        q.exec(QStringLiteral("CREATE INDEX idx_doccons_doc ON doc_consultas (doc_id)"));
        q.exec(QStringLiteral("CREATE INDEX idx_doccons_cm ON doc_consultas (consulta_id)"));
    }
    if (!tabelaExiste(db, QStringLiteral("doc_pagamentos"))) {
        q.exec(sqlite ? QStringLiteral(
                   "CREATE TABLE doc_pagamentos (id INTEGER PRIMARY KEY AUTOINCREMENT, doc_id INTEGER NOT NULL, "
                   "metodo_cod INTEGER NOT NULL, metodo_label VARCHAR(20) NOT NULL, valor DECIMAL(12,2) NOT NULL, "
                   "criado_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP)")
                      : QStringLiteral(
                   "CREATE TABLE IF NOT EXISTS doc_pagamentos (id INT AUTO_INCREMENT PRIMARY KEY, doc_id INT NOT NULL, "
                   "metodo_cod INT NOT NULL, metodo_label VARCHAR(20) NOT NULL, valor DECIMAL(12,2) NOT NULL, "
                   "criado_em TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP)"));
        q.exec(QStringLiteral("CREATE INDEX idx_docpag_doc ON doc_pagamentos (doc_id)"));
    }
}
} // namespace

bool DatabaseManager::inicializarTabelaFiscal()
{
    if (db_ehSqlite(m_db))
        return true;
    QSqlQuery q(m_db);
    const bool ok = q.exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS lumtor_qt_documentos ("
        "id INT AUTO_INCREMENT PRIMARY KEY, "
        "tipo VARCHAR(5) NOT NULL, "
        "serie VARCHAR(5) NOT NULL, "
        "numero INT NOT NULL, "
        "data_doc VARCHAR(10) NOT NULL, "
        "hora_doc VARCHAR(8) NOT NULL, "
        "total DECIMAL(10,2) NOT NULL, "
        "hash TEXT NOT NULL, "
        "conta_id INT DEFAULT NULL, "
        "criado_em TIMESTAMP DEFAULT CURRENT_TIMESTAMP, "
        "UNIQUE KEY uk_num (tipo, serie, numero))"));
    if (!ok) {
        m_ultimoErro = FalhaSqlite::texto(q.lastError());
        qWarning().noquote() << "DB: Erro ao criar tabela fiscal:" << m_ultimoErro;
    }
    return ok;
}

// ---- Document writers: connection ----

// The writers' tables exist before the first document and their statements
// belong to this connection only.
void DatabaseManager::prepararEscritores()
{
    m_preparadas = std::make_unique<ConsultasPreparadas>(m_db);
    garantirSeriesAt();
    garantirTabelasDaVenda(m_db);
}

ConsultasPreparadas &DatabaseManager::preparadas()
{
    if (!m_preparadas)
        m_preparadas = std::make_unique<ConsultasPreparadas>(m_db);
    return *m_preparadas;
}

void DatabaseManager::largarPreparadas()
{
    m_preparadas.reset();
}

int DatabaseManager::proximoNumeroDoc(const QString &tipo, const QString &serie)
{
    QSqlQuery q(m_db);
    QString erro;
    if (!correr(q, QStringLiteral("SELECT COALESCE(MAX(numero), 0) + 1 FROM lumtor_qt_documentos WHERE tipo = ? AND serie = ?"),
                {tipo, serie}, erro)
        || !q.next())
        return 1;
    return q.value(0).toInt();
}

bool DatabaseManager::registarDocumento(const QString &tipo, const QString &serie, int numero,
                                        const QString &dataDoc, const QString &horaDoc, double total,
                                        const QString &hash, int contaId)
{
    const QVariant conta = contaId < 1 ? QVariant(QMetaType::fromType<int>()) : QVariant(contaId);
    QSqlQuery q(m_db);
    QString erro;
    if (correr(q, QStringLiteral("INSERT INTO lumtor_qt_documentos (tipo, serie, numero, data_doc, hora_doc, total, hash, conta_id) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
               {tipo, serie, numero, dataDoc, horaDoc, fis_arredondarCent(total), hash, conta}, erro))
        return true;
    m_ultimoErro = erro;
    qWarning().noquote() << "DB: Erro ao registar documento fiscal:" << erro;
    return false;
}

DatabaseManager::DocFiscalAnterior DatabaseManager::docAnterior(const QString &tipo, const QString &serie)
{
    QSqlQuery q(m_db);
    QString erro;
    if (!correr(q, QStringLiteral("SELECT data_doc, hash FROM lumtor_qt_documentos WHERE tipo = ? AND serie = ? "
                                  "ORDER BY numero DESC LIMIT 1"),
                {tipo, serie}, erro)
        || !q.next())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

bool DatabaseManager::guardarSeriesAt(const QList<SerieAt> &series, QString &erro)
{
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    for (const SerieAt &s : series) {
        if (!guardarCodValidacaoSerie(s.id, s.codValidacao, s.ativa, erro))
            return false;
    }
    return tx.commit(erro);
}

namespace {
const QString CHAVE_PASSWORD_PFX = QStringLiteral("at_ws_cert_pfx_pass");
// Binds a protected password to its configuration key.
const QByteArray CONTEXTO_PASSWORD_PFX = QByteArrayLiteral("at_ws_cert_pfx_pass");
}

QString DatabaseManager::caminhoChaveSegredos() const
{
    if (m_caminhoFicheiro.isEmpty())
        return QString();
    const QDir pastaDados = QFileInfo(m_caminhoFicheiro).absoluteDir();
    return QDir::cleanPath(pastaDados.absoluteFilePath(QStringLiteral("../chaves/segredos.chave")));
}

bool DatabaseManager::guardarCertificadoAt(const QString &caminhoPfx, const QString &passwordPfx,
                                           const QString &caminhoChavePublica, QString &erro)
{
    QString protegida;
    if (!CofreSegredos(caminhoChaveSegredos()).proteger(passwordPfx, CONTEXTO_PASSWORD_PFX, protegida, erro))
        return false;
    Transacao tx(m_db);
    if (!tx.ok()) {
        erro = tx.erro();
        return false;
    }
    const QList<QPair<QString, QString>> valores = {
        {QStringLiteral("at_ws_cert_pfx_path"), caminhoPfx},
        {CHAVE_PASSWORD_PFX, protegida},
        {QStringLiteral("at_ws_pubkey_path"), caminhoChavePublica},
    };
    for (const auto &[chave, valor] : valores) {
        if (!configSet(chave, valor, erro))
            return false; // the guard rolls back
    }
    return tx.commit(erro);
}

// A password that could not be read is no empty password.
bool DatabaseManager::passwordCertificadoAt(QString &password, QString &erro)
{
    QString guardado;
    if (!configStr(CHAVE_PASSWORD_PFX, QString(), guardado, erro))
        return false;
    const CofreSegredos cofre(caminhoChaveSegredos());
    if (CofreSegredos::protegido(guardado))
        return cofre.revelar(guardado, CONTEXTO_PASSWORD_PFX, password, erro);
    password = guardado;
    if (guardado.isEmpty())
        return true;
    // A password stored in the clear still works; it is protected from now on.
    QString protegida;
    QString erroProtecao;
    if (!cofre.proteger(guardado, CONTEXTO_PASSWORD_PFX, protegida, erroProtecao))
        qWarning().noquote() << "DB: Password do certificado AT por proteger:" << erroProtecao;
    else if (!configSet(CHAVE_PASSWORD_PFX, protegida))
        qWarning().noquote() << "DB: Password do certificado AT por proteger: falhou a escrita.";
    return true;
}

// ---- Series and numbering ----

QString DatabaseManager::docSerieAtual(int posto, const QDate &dia)
{
    QString serie;
    QString erro;
    docSerieAtual(posto, dia, serie, erro);
    return serie;
}

// A shop or revision that could not be read is no shop 0 or revision 0.
bool DatabaseManager::docSerieAtual(int posto, const QDate &dia, QString &serie, QString &erro)
{
    const QDate data = dia.isValid() ? dia : Relogio::agora().date();
    QString loja;
    QString revisao;
    const bool lido = configStr(QStringLiteral("sync_loja_id"), QStringLiteral("0"), loja, erro)
                      && configStr(QStringLiteral("serie_revisao"), QStringLiteral("0"), revisao, erro);
    serie = serieDocumento(data, lido ? loja.toInt() : 0, posto, lido ? revisao.toInt() : 0);
    return lido;
}

QString DatabaseManager::serieLetra(int revisao)
{
    return docSerieLetra(revisao);
}

QString DatabaseManager::serieLetraAtual()
{
    return docSerieLetra(configStr(QStringLiteral("serie_revisao"), QStringLiteral("0")).toInt());
}

QVariantMap DatabaseManager::numeracaoLocalInfo(int posto)
{
    QVariantMap info;
    QString erro;
    numeracaoLocalInfo(posto, info, erro);
    return info;
}

// ---- Series register ----

void DatabaseManager::garantirSeriesAt()
{
    if (tabelaExiste(m_db, QStringLiteral("series_at")))
        return;
    QSqlQuery q(m_db);
    if (db_ehSqlite(m_db)) {
        q.exec(QStringLiteral(
            "CREATE TABLE series_at ("
            "id INTEGER PRIMARY KEY AUTOINCREMENT, "
            "tipo_doc INTEGER NOT NULL, "
            "doc_type VARCHAR(5) NOT NULL, "
            "doc_serie VARCHAR(20) NOT NULL, "
            "posto INTEGER NOT NULL DEFAULT 1, "
            "cod_validacao VARCHAR(16) NOT NULL DEFAULT 'FA12FA1', "
            "ano INTEGER NOT NULL, "
            "ativa TINYINT(1) NOT NULL DEFAULT 1, "
            "criado_em TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP, "
            "UNIQUE (tipo_doc, doc_serie, posto))"));
        return;
    }
    q.exec(QStringLiteral(
        "CREATE TABLE series_at ("
        "id INT AUTO_INCREMENT PRIMARY KEY, "
        "tipo_doc INT NOT NULL, "
        "doc_type VARCHAR(5) NOT NULL, "
        "doc_serie VARCHAR(20) NOT NULL, "
        "posto INT NOT NULL DEFAULT 1, "
        "cod_validacao VARCHAR(16) NOT NULL DEFAULT 'FA12FA1', "
        "ano INT NOT NULL, "
        "ativa TINYINT(1) NOT NULL DEFAULT 1, "
        "criado_em TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, "
        "UNIQUE KEY uk_series_at (tipo_doc, doc_serie, posto))"));
}

namespace {
// A series' entry in the register, read by the writers within their own
// statement and by the lookups on their own.
struct RegistoSerie
{
    bool ativa = true;
    bool registada = false;
    QString codigo;
};

// The two columns of a series' register entry: bound with the type number,
// series and terminal twice. Always one row, with nulls when unregistered.
QString selecaoRegistoSerie()
{
    return QStringLiteral(
        "SELECT (SELECT ativa FROM series_at WHERE tipo_doc = ? AND doc_serie = ? AND posto = ? LIMIT 1), "
        "(SELECT cod_validacao FROM series_at WHERE tipo_doc = ? AND doc_serie = ? AND posto = ? LIMIT 1)");
}

QVariantList valoresRegistoSerie(int tipoDoc, const QString &serie, int posto)
{
    return {tipoDoc, serie, posto, tipoDoc, serie, posto};
}

RegistoSerie registoDaLinha(const LinhasLidas &q)
{
    RegistoSerie r;
    // An unregistered series may issue documents.
    r.ativa = q.nulo(0) || q.inteiro(0) == 1;
    r.registada = !q.nulo(1);
    r.codigo = textoLido(q, 1);
    return r;
}

bool lerRegistoSerie(ConsultasPreparadas &consultas, int tipoDoc, const QString &serie, int posto, RegistoSerie &r,
                     QString &erro)
{
    LinhasLidas q = consultas.ler(selecaoRegistoSerie(), valoresRegistoSerie(tipoDoc, serie, posto), erro);
    if (!q.ok())
        return false;
    const bool lida = q.proxima();
    if (lida)
        r = registoDaLinha(q);
    else
        erro = q.erro();
    return lida;
}

// The series' validation code; an unregistered series is registered with the
// placeholder code.
bool codigoDaSerie(ConsultasPreparadas &consultas, const RegistoSerie &r, int tipoDoc, const QString &docType,
                   const QString &serie, int posto, int ano, QString &codigo, QString &erro)
{
    if (r.registada) {
        codigo = r.codigo;
        return true;
    }
    if (!consultas.escrever(db_insertIgnore(consultas.ligacao())
                                + QStringLiteral(" INTO series_at (tipo_doc, doc_type, doc_serie, posto, cod_validacao, ano, ativa)"
                                                 " VALUES (?, ?, ?, ?, 'FA12FA1', ?, 1)"),
                            {tipoDoc, docType, serie, posto, ano}, erro))
        return false;
    codigo = QString::fromLatin1(CODIGO_PROVISORIO);
    return true;
}
} // namespace

bool DatabaseManager::codValidacao(int tipoDoc, const QString &docType, const QString &serie,
                                   int posto, int ano, QString &codigo, QString &erro)
{
    RegistoSerie r;
    return lerRegistoSerie(preparadas(), tipoDoc, serie, posto, r, erro)
           && codigoDaSerie(preparadas(), r, tipoDoc, docType, serie, posto, ano, codigo, erro);
}

bool DatabaseManager::serieAtAtiva(int tipoDoc, const QString &serie, int posto, bool &ativa,
                                   QString &erro)
{
    RegistoSerie r;
    if (!lerRegistoSerie(preparadas(), tipoDoc, serie, posto, r, erro))
        return false;
    ativa = r.ativa;
    return true;
}

QList<DatabaseManager::SerieAt> DatabaseManager::listarSeriesAt()
{
    garantirSeriesAt();
    QList<SerieAt> series;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT id, doc_type, doc_serie, posto, ano, cod_validacao, ativa "
                               "FROM series_at ORDER BY ano DESC, doc_serie, posto")))
        return series;
    while (q.next()) {
        SerieAt s;
        s.id = q.value(0).toInt();
        s.docType = q.value(1).toString();
        s.docSerie = q.value(2).toString();
        s.posto = q.value(3).toInt();
        s.ano = q.value(4).toInt();
        s.codValidacao = q.value(5).toString();
        s.ativa = q.value(6).toInt() == 1;
        series.append(s);
    }
    return series;
}

bool DatabaseManager::guardarCodValidacaoSerie(int id, const QString &codValidacao, bool ativa,
                                               QString &erro)
{
    const QString codigo = codValidacao.trimmed();
    QSqlQuery q(m_db);
    return correr(q, QStringLiteral("UPDATE series_at SET cod_validacao = ?, ativa = ? WHERE id = ?"),
                  {codigo.isEmpty() ? QString::fromLatin1(CODIGO_PROVISORIO) : codigo, ativa ? 1 : 0, id}, erro);
}

bool DatabaseManager::atCredenciaisConfiguradas()
{
    return !configStr(QStringLiteral("at_password_enc")).isEmpty();
}

QString DatabaseManager::atUtilizadorConfigurado()
{
    return configStr(QStringLiteral("at_utilizador"));
}

QVariantList DatabaseManager::listarSeriesAtQml()
{
    QVariantList lista;
    for (const SerieAt &s : listarSeriesAt()) {
        lista.append(QVariantMap{
            {QStringLiteral("id"), s.id},
            {QStringLiteral("doc_type"), s.docType},
            {QStringLiteral("doc_serie"), s.docSerie},
            {QStringLiteral("posto"), s.posto},
            {QStringLiteral("ano"), s.ano},
            {QStringLiteral("cod_validacao"), s.codValidacao},
            {QStringLiteral("ativa"), s.ativa},
        });
    }
    return lista;
}

QVariantMap DatabaseManager::guardarSerieAtQml(int id, const QString &codValidacao, bool ativa)
{
    QString erro;
    const bool ok = guardarCodValidacaoSerie(id, codValidacao, ativa, erro);
    return {{QStringLiteral("ok"), ok}, {QStringLiteral("erro"), erro}};
}

QVariantList DatabaseManager::presetsNumerarioQml()
{
    QVariantList valores;
    for (int valor : AppFiscal::presets())
        valores.append(valor);
    return valores;
}

// ---- Document writers: shared steps ----

namespace {
const char *const NIF_CONSUMIDOR_FINAL = "999999990";
const int POSTO = 1;

// The store's facts a writer needs, read in one statement inside its
// transaction: the back office and synchronisation change them while the
// program runs, so they are never kept between documents.
struct FactosLoja
{
    int loja = 0;
    int revisao = 0;
    QString lojaNif;
    int sessao = 0;  // open cash session of the terminal; 0 when none
    double limiteSimplificada = 100.0;
    int armazem = 0; // main active warehouse; 0 when none
};

bool lerFactosLoja(ConsultasPreparadas &consultas, bool daVenda, FactosLoja &f, QString &erro)
{
    static const QString sql = QStringLiteral("SELECT (SELECT valor FROM config WHERE chave = 'sync_loja_id'), "
                                              "(SELECT valor FROM config WHERE chave = 'serie_revisao'), "
                                              "(SELECT valor FROM config WHERE chave = 'loja_nif')");
    static const QString sqlVenda =
        sql + QStringLiteral(", (SELECT id FROM caixa_sessao WHERE posto = ? AND estado = 'aberta' LIMIT 1), "
                             "(SELECT limite_maxim FROM tipos_docs WHERE numero = 1), "
                             "COALESCE((SELECT MIN(id) FROM armazens WHERE ativo = 1 AND principal = 1), "
                             "(SELECT MIN(id) FROM armazens WHERE ativo = 1))");
    LinhasLidas q = consultas.ler(daVenda ? sqlVenda : sql, daVenda ? QVariantList{POSTO} : QVariantList{}, erro);
    if (!q.ok())
        return false;
    if (!q.proxima()) {
        erro = q.erro();
        return false;
    }
    // Configuration values are texts: a number in them reads as the text says.
    f.loja = textoLido(q, 0).toInt();
    f.revisao = textoLido(q, 1).toInt();
    f.lojaNif = textoLido(q, 2).trimmed();
    if (daVenda) {
        f.sessao = int(q.inteiro(3));
        if (q.numero(4) > 0)
            f.limiteSimplificada = q.numero(4);
        f.armazem = int(q.inteiro(5));
    }
    return true;
}

// The fields of a document that its number and signature depend on. The date,
// time and series all come from one reading of the clock.
struct CabecalhoFiscal
{
    int tipoDoc = 0;
    QString docType;
    QString serie;
    QDate dia;
    QString data;   // "yyyy-MM-dd"
    QString hora;   // "HH:mm:ss"
    double total = 0.0;
};

struct Numeracao
{
    int numero = 0;
    QString atcud;
    AssinaturaAT assinatura;
};

// Read once, after BEGIN IMMEDIATE: a writer that waited for the lock must not
// date its document before the one that held it.
CabecalhoFiscal cabecalhoAgora(const FactosLoja &f, double total)
{
    const QDateTime agora = Relogio::agora();
    CabecalhoFiscal c;
    c.dia = agora.date();
    c.data = textoData(agora.date());
    c.hora = textoHora(agora.time());
    c.serie = serieDocumento(c.dia, f.loja, POSTO, f.revisao);
    c.total = total;
    return c;
}

// Where a series stands, read in one statement: its register entry, the next
// number, the digest to chain to and the date of the latest stored document.
struct EstadoSerie
{
    RegistoSerie registo;
    int numero = 0;
    QByteArray anterior;
    QString ultimaData;
};

QString selecaoEstadoSerie(TabelaNumerada tabela)
{
    const QString t = nomeTabela(tabela);
    const QString ultimo = QStringLiteral("(SELECT MAX(numero) FROM ") + t
                           + QStringLiteral(" WHERE doc_serie = ? AND tipo_doc = ? AND posto = ?)");
    return selecaoRegistoSerie() + QStringLiteral(", COALESCE(") + ultimo
           + QStringLiteral(", 0) + 1, (SELECT key_bin FROM ") + t
           + QStringLiteral(" WHERE doc_type = ? AND doc_serie = ? AND tipo_doc = ? AND anulado = 0 AND numero <= ")
           + ultimo
           + QStringLiteral(" ORDER BY numero DESC LIMIT 1), "
                            "(SELECT MAX(d) FROM (SELECT MAX(d_doc) AS d FROM docs UNION ALL SELECT MAX(d_doc) FROM consultas))");
}

bool lerEstadoSerie(ConsultasPreparadas &consultas, TabelaNumerada tabela, const CabecalhoFiscal &c,
                    EstadoSerie &e, QString &erro)
{
    // The text is the statement's key: built once, not at every document.
    static const QString sqlDocs = selecaoEstadoSerie(TabelaNumerada::Docs);
    static const QString sqlConsultas = selecaoEstadoSerie(TabelaNumerada::Consultas);
    LinhasLidas q = consultas.ler(
        tabela == TabelaNumerada::Docs ? sqlDocs : sqlConsultas,
        valoresRegistoSerie(c.tipoDoc, c.serie, POSTO)
            + QVariantList{c.serie, c.tipoDoc, POSTO, c.docType, c.serie, c.tipoDoc, c.serie, c.tipoDoc, POSTO},
        erro);
    if (!q.ok())
        return false;
    if (!q.proxima()) {
        erro = q.erro();
        return false;
    }
    e.registo = registoDaLinha(q);
    e.numero = int(q.inteiro(2));
    e.anterior = q.valor(3).toByteArray();
    e.ultimaData = textoLido(q, 4);
    return true;
}

// A deactivated series issues nothing. A clock set back to an earlier day
// would date this document before the latest one stored; within one day an
// earlier time passes (the end of summer time moves the clock back an hour).
bool serieEDataAceites(const CabecalhoFiscal &c, const EstadoSerie &e, QString &erro)
{
    if (!e.registo.ativa) {
        erro = t(QStringLiteral("fis.serie_at_desativada_erro"),
                 {{QStringLiteral("doc_type"), c.docType}, {QStringLiteral("serie"), c.serie}});
        return false;
    }
    if (e.ultimaData.isEmpty() || c.data >= e.ultimaData)
        return true;
    erro = t(QStringLiteral("fis.relogio_atrasado"), {{QStringLiteral("data"), c.data}, {QStringLiteral("ultima"), e.ultimaData}});
    return false;
}

// Without a private key every document is signed with the plain digest; said
// once, not at every document.
AssinaturaAT assinar(const QByteArray &anterior, const CabecalhoFiscal &c, int numero)
{
    static bool avisado = false;
    if (!avisado) {
        fis_avisarSemChave();
        avisado = true;
    }
    return fis_assinaturaDigesto(anterior, c.data, c.data, c.hora, c.docType, c.serie, numero, c.total);
}

// Number, ATCUD and signature, inside the writer's transaction. An
// unregistered series is registered with the placeholder code.
bool numerarEAssinar(ConsultasPreparadas &consultas, const CabecalhoFiscal &c, const EstadoSerie &e, Numeracao &n,
                     QString &erro)
{
    QString codigo;
    if (!codigoDaSerie(consultas, e.registo, c.tipoDoc, c.docType, c.serie, POSTO, c.dia.year(), codigo, erro))
        return false;
    n.numero = e.numero;
    n.atcud = codigo + QLatin1Char('-') + QString::number(n.numero);
    n.assinatura = assinar(e.anterior, c, n.numero);
    return true;
}

// Every number of a line within what a document can carry, and no negative
// VAT rate (it would take VAT off the total). With these the line's VAT amount
// stays within its value.
bool linhaDentroDosLimites(const ItemComanda &item)
{
    return fis_valorAceitavel(item.quantidade) && fis_valorAceitavel(item.precoUnit)
           && fis_valorAceitavel(item.total()) && fis_valorAceitavel(item.iva) && item.iva >= 0;
}

// Quantities above zero, prices not below it and every number within the
// limits; anything else is not a sale.
bool linhasValidas(const QList<ItemComanda> &itens, QString &erro)
{
    for (const ItemComanda &item : itens) {
        QString chave;
        if (!(item.quantidade > 0) || !(item.precoUnit >= 0))
            chave = QStringLiteral("erro.linha_invalida");
        else if (!linhaDentroDosLimites(item))
            chave = QStringLiteral("erro.linha_fora_limites");
        else
            continue;
        erro = t(chave, {{QStringLiteral("designacao"), item.designacao}});
        return false;
    }
    return true;
}

// Lines within their limits can still add up beyond what a document carries.
bool totaisDentroDosLimites(const TotaisDocumento &tot, QString &erro)
{
    if (fis_valorAceitavel(tot.total) && fis_valorAceitavel(tot.liquido) && fis_valorAceitavel(tot.imposto))
        return true;
    erro = t(QStringLiteral("erro.documento_fora_limites"));
    return false;
}

// The file this connection writes to is no longer the one at its path (the
// data folder was deleted, or the file moved or replaced): a commit would go
// to a file nobody will open again.
bool ficheiroAindaNoLugar(const QSqlDatabase &db, const QString &caminho, QString &erro)
{
    if (!ficheiroBaseDadosMovido(db))
        return true;
    erro = t(QStringLiteral("erro.base_dados_movida"), {{QStringLiteral("caminho"), caminho}});
    return false;
}

QVariant nuloSeVazio(const QString &texto)
{
    return texto.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(texto);
}

QVariant nuloSeMenorQue1(qint64 valor)
{
    return valor < 1 ? QVariant(QMetaType(QMetaType::Int)) : QVariant(valor);
}

// The id of a just inserted document, looked up by its number when the driver
// does not report it.
qint64 idInserido(ConsultasPreparadas &consultas, TabelaNumerada tabela, const CabecalhoFiscal &c, int numero)
{
    const qint64 id = consultas.ultimoId();
    if (id > 0)
        return id;
    QString erro;
    LinhasLidas q = consultas.ler(QStringLiteral("SELECT id FROM ") + nomeTabela(tabela)
                                      + QStringLiteral(" WHERE doc_serie=? AND tipo_doc=? AND posto=? AND numero=?"),
                                  {c.serie, c.tipoDoc, POSTO, numero}, erro);
    return q.proxima() ? q.valor(0).toLongLong() : 0;
}

void preencherDocumento(VendaResult &r, const CabecalhoFiscal &c, const Numeracao &n, double total)
{
    r.docType = c.docType;
    r.docSerie = c.serie;
    r.numero = n.numero;
    r.atcud = n.atcud;
    r.keyChrs = n.assinatura.keyChrs;
    r.nrCert = n.assinatura.nrCert;
    r.total = total;
    r.dDoc = c.data;
    r.hDoc = c.hora;
}

// A commit that failed with `falha` may have stood: the document is looked
// up by its id and number on a connection of its own. When it is not
// there, or that could not be read, `r` says so.
bool documentoGuardado(const QSqlDatabase &db, TabelaNumerada tabela, const CabecalhoFiscal &c, int numero,
                       const QString &falha, VendaResult &r)
{
    const QString sql = QStringLiteral("SELECT count(*) FROM %1 WHERE id = ? AND doc_type = ? AND doc_serie = ?"
                                       " AND numero = ?")
                            .arg(nomeTabela(tabela));
    if (ConferenciaNoDisco::gravadoApesarDaFalha(db, sql, {r.docId, c.docType, c.serie, numero}, falha, &r.incerto))
        return true;
    r.erro = r.incerto ? falha : t(QStringLiteral("erro.gravar_falhou"), {{QStringLiteral("erro"), falha}});
    return false;
}
} // namespace

// The series from the store's facts as a sale reads them: a key that could
// not be read would name another series, whose numbers are all lower.
bool DatabaseManager::numeracaoLocalInfo(int posto, QVariantMap &info, QString &erro)
{
    info.clear();
    FactosLoja f;
    if (!lerFactosLoja(preparadas(), false, f, erro))
        return false;
    const QString serie = serieDocumento(Relogio::agora().date(), f.loja, posto, f.revisao);
    QVariantMap docs;
    QVariantMap consultas;
    if (!maxNumerosPorTipo(m_db, TabelaNumerada::Docs, serie, docs, erro)
        || !maxNumerosPorTipo(m_db, TabelaNumerada::Consultas, serie, consultas, erro))
        return false;
    info = {{QStringLiteral("doc_serie"), serie},
            {QStringLiteral("docs"), docs},
            {QStringLiteral("consultas"), consultas}};
    return true;
}


// ---- Stock deduction of a sale ----

namespace {
// Where stock movements point back to, and of what type they are.
struct ContextoMovimento
{
    qint64 docId = 0;
    QString docType;
    QString serie;
    int numero = 0;
    int operadorId = 0;
    QString tipo = QStringLiteral("venda");
};

// The failed movements of a deduction, one text each, naming the item for
// the log; `meioMovimento` when one could not be undone and the transaction
// must be given up. `motivo`: the last failure's own text, as the operator
// reads it when the sale is given up with it.
struct BaixaStock
{
    QStringList falhas;
    QString motivo;
    bool meioMovimento = false;
};

// What one sale's lines need of the catalogue, read in one statement: each
// item (by id, or by code for lines without one), its recipe version valid on
// the day with the ingredients, and the stock of all of them.
struct ArtigoStock
{
    int id = 0;
    bool baixaStock = false;
    QString codigo;
    QString designacao;
    double stock = 0.0;
    bool temArmazem = false;   // a stock_armazem row exists for the warehouse
    double stockArmazem = 0.0;
};

struct Componente
{
    int dono = 0;            // the item whose recipe the row is
    int linha = 0;           // the recipe row: the order the ingredients are deducted in
    int ingredienteId = 0;
    double quantidade = 0.0;
    double rendimento = 1.0; // of the recipe
};

// A sale names a handful of items: plain lists, searched in order, cost less
// to fill than tables by key.
struct CatalogoDaVenda
{
    QList<ArtigoStock> artigos;    // the lines' items and their ingredients, each once
    QList<Componente> componentes; // every recipe row once, in row order
    QHash<QString, int> porCodigo; // lines without an id: the lowest id holding each code

    ArtigoStock *artigo(int id)
    {
        for (ArtigoStock &a : artigos) {
            if (a.id == id)
                return &a;
        }
        return nullptr;
    }

    // The rows of `dono`'s recipe, in order; empty without a recipe.
    QList<Componente> ficha(int dono) const
    {
        QList<Componente> linhas;
        for (const Componente &c : componentes) {
            if (c.dono == dono)
                linhas.append(c);
        }
        return linhas;
    }
};

// The recipe version of an item valid on a day (bound after the item): of
// the versions started by then the latest, and the higher id within a day.
QString versaoDoDia(const QString &artigo)
{
    return QStringLiteral("SELECT f.id FROM ficha_versoes f WHERE f.artigo_id = ") + artigo
           + QStringLiteral(" AND f.data_inicio <= ? ORDER BY f.data_inicio DESC, f.id DESC LIMIT 1");
}

// Each half walks the JSON list and looks the items up by key. An IN over a
// list, a common table or an ORDER BY would each make SQLite build a
// temporary table, and the memory of each is taken from the system and given
// back at every sale: together more than all the sale's writes.
QString selecaoCatalogo(const QString &chave)
{
    return (QStringLiteral("SELECT 0, a.id, 0, COALESCE(a.baixa_stock, 0), a.codigo, a.designacao, a.stock, sa.stock, "
                          "sa.artigo_id IS NOT NULL, 0, 0, 0 "
                          "FROM json_each(?) j CROSS JOIN artigos a ON a.%1 = j.value "
                          "LEFT JOIN stock_armazem sa ON sa.artigo_id = a.id AND sa.armazem_id = ? "
                          "UNION ALL "
                          "SELECT 1, v.artigo_id, ac.ingrediente_id, COALESCE(i.baixa_stock, 0), i.codigo, i.designacao, "
                          "i.stock, sa.stock, sa.artigo_id IS NOT NULL, ac.quantidade, v.rendimento, ac.id "
                          "FROM json_each(?) j CROSS JOIN artigos a ON a.%1 = j.value "
                          "JOIN ficha_versoes v ON v.id = (") + versaoDoDia(QStringLiteral("a.id")) + QStringLiteral(") "
                          "JOIN artigo_componentes ac ON ac.versao_id = v.id JOIN artigos i ON i.id = ac.ingrediente_id "
                          "LEFT JOIN stock_armazem sa ON sa.artigo_id = i.id AND sa.armazem_id = ?"))
        .arg(chave);
}

// The item of a catalogue row (its id in `coluna`), read once: an item named
// by two lines, or by a line and a recipe, comes more than once.
const ArtigoStock &artigoDaFila(CatalogoDaVenda &cat, const LinhasLidas &q, int coluna)
{
    const int id = int(q.inteiro(coluna));
    if (const ArtigoStock *lido = cat.artigo(id))
        return *lido;
    cat.artigos.append({id, q.inteiro(3) != 0, textoLido(q, 4), textoLido(q, 5), q.numero(6), q.inteiro(8) != 0,
                        q.numero(7)});
    return cat.artigos.last();
}

// `data` is the day the recipes must be valid on, "yyyy-MM-dd".
bool lerCatalogoDaVenda(ConsultasPreparadas &consultas, const QList<ItemComanda> &itens, int armazem,
                        const QString &data, CatalogoDaVenda &cat, QString &erro)
{
    QList<int> ids;
    QJsonArray codigos;
    for (const ItemComanda &item : itens) {
        if (item.artigoId >= 1)
            ids.append(item.artigoId);
        else if (!item.codigo.trimmed().isEmpty())
            codigos.append(item.codigo.trimmed());
    }
    // Only the halves a list is given for: most orders name every item by id.
    static const QString porId = selecaoCatalogo(QStringLiteral("id"));
    static const QString porCodigo = selecaoCatalogo(QStringLiteral("codigo"));
    static const QString porAmbos = porId + QStringLiteral(" UNION ALL ") + porCodigo;
    QVariantList valores;
    for (const QString &json : {ids.isEmpty() ? QString() : listaJsonIds(ids),
                                codigos.isEmpty() ? QString() : listaJson(codigos)}) {
        if (!json.isEmpty())
            valores << json << armazem << json << data << armazem;
    }
    const QString sql = ids.isEmpty() ? (codigos.isEmpty() ? QString() : porCodigo)
                                      : (codigos.isEmpty() ? porId : porAmbos);
    if (sql.isEmpty())
        return true;
    LinhasLidas q = consultas.ler(sql, valores, erro);
    if (!q.ok())
        return false;
    cat.artigos.reserve(2 * itens.size());
    while (q.proxima()) {
        if (q.inteiro(0) == 0) {
            const ArtigoStock &artigo = artigoDaFila(cat, q, 1);
            // Only lines without an id look their item up by code.
            if (!codigos.isEmpty()) {
                const auto existente = cat.porCodigo.constFind(artigo.codigo);
                if (existente == cat.porCodigo.constEnd() || existente.value() > artigo.id)
                    cat.porCodigo.insert(artigo.codigo, artigo.id);
            }
            continue;
        }
        const double rendimento = q.numero(10);
        cat.componentes.append({int(q.inteiro(1)), int(q.inteiro(11)), artigoDaFila(cat, q, 2).id, q.numero(9),
                                rendimento > 0 ? rendimento : 1.0});
    }
    // A recipe named by several lines came once for each.
    std::sort(cat.componentes.begin(), cat.componentes.end(),
              [](const Componente &a, const Componente &b) { return a.linha < b.linha; });
    cat.componentes.erase(std::unique(cat.componentes.begin(), cat.componentes.end(),
                                      [](const Componente &a, const Componente &b) { return a.linha == b.linha; }),
                          cat.componentes.end());
    return true;
}

// The catalogue item of an order line, by id or else by its trimmed code;
// null (logged) when the line cannot be matched.
ArtigoStock *artigoDaLinha(CatalogoDaVenda &cat, const ItemComanda &item)
{
    int id = item.artigoId;
    if (id < 1) {
        const QString codigo = item.codigo.trimmed();
        if (codigo.isEmpty()) {
            qWarning().noquote() << "Stock: item sem artigo_id nem código —" << item.designacao
                                 << "— stock não desconta.";
            return nullptr;
        }
        id = cat.porCodigo.value(codigo);
    }
    ArtigoStock *encontrado = cat.artigo(id);
    if (!encontrado)
        qWarning().noquote() << "Stock: artigo NÃO encontrado (artigo_id=" << item.artigoId << "codigo=" << item.codigo
                             << "designacao=" << item.designacao << ") — stock não desconta.";
    return encontrado;
}

enum class Movimento { Aplicado, Recusado, AMeio };

// Puts the item's and the warehouse's stock back as they were read, after a
// later step of the movement failed. Nothing to put back when the failure
// undid the whole transaction.
bool reporStock(ConsultasPreparadas &consultas, const ArtigoStock &a, int armazem, bool armazemTocado,
                bool emTransacao)
{
    if (emTransacao && !transacaoAberta(consultas.ligacao()))
        return true;
    QString erro;
    if (!consultas.escrever(QStringLiteral("UPDATE artigos SET stock = ? WHERE id = ?"), {a.stock, a.id}, erro))
        return false;
    if (!armazemTocado)
        return true;
    if (a.temArmazem)
        return consultas.escrever(QStringLiteral("UPDATE stock_armazem SET stock = ? WHERE artigo_id = ? AND armazem_id = ?"),
                                  {a.stockArmazem, a.id, armazem}, erro);
    return consultas.escrever(QStringLiteral("DELETE FROM stock_armazem WHERE artigo_id = ? AND armazem_id = ?"),
                              {a.id, armazem}, erro);
}

// One movement, all or nothing: the item's stock, the warehouse's stock and
// the movement row stand or fall together. A failed step is undone by putting
// back the values read for the sale, which costs nothing when all goes well;
// when even that fails the movement is left half-made (AMeio) and the caller
// must give up the whole transaction.
Movimento aplicarMovimento(ConsultasPreparadas &consultas, ArtigoStock &a, int armazem, double qtd,
                           const ContextoMovimento &ctx, const QString &obs, bool emTransacao, QString &falha)
{
    if (!consultas.escrever(QStringLiteral("UPDATE artigos SET stock = stock + ? WHERE id = ?"), {qtd, a.id}, falha))
        return Movimento::Recusado;
    const bool comArmazem = armazem > 0;
    if (comArmazem && !consultas.escrever(db_upsertStockArmazem(consultas.ligacao()), {a.id, armazem, qtd}, falha))
        return reporStock(consultas, a, armazem, false, emTransacao) ? Movimento::Recusado : Movimento::AMeio;
    if (!consultas.escrever(QStringLiteral(
                "INSERT INTO stock_movimentos (artigo_id, armazem_id, codigo, designacao, tipo, qtd, stock_antes, "
                "stock_depois,  doc_id, doc_type, doc_serie, numero, num_operador, obs, uid) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {a.id, nuloSeMenorQue1(armazem), a.codigo, a.designacao, ctx.tipo, qtd, a.stock,
                 a.stock + qtd, nuloSeMenorQue1(ctx.docId), ctx.docType, ctx.serie, ctx.numero,
                 nuloSeMenorQue1(ctx.operadorId), nuloSeVazio(obs), db_novoUid()},
                falha))
        return reporStock(consultas, a, armazem, comArmazem, emTransacao) ? Movimento::Recusado : Movimento::AMeio;
    a.stock += qtd;
    if (comArmazem) {
        a.stockArmazem = a.temArmazem ? a.stockArmazem + qtd : qtd;
        a.temArmazem = true;
    }
    return Movimento::Aplicado;
}

// Deducts a sale's lines: an item with a recipe valid on `data`
// ("yyyy-MM-dd") by its ingredients, any other item by itself when it counts
// stock. A failure that undid the caller's transaction ends the deduction:
// every movement after it would be written on its own, without the sale.
BaixaStock baixarStock(ConsultasPreparadas &consultas, const QList<ItemComanda> &itens, int armazem,
                       const ContextoMovimento &ctx, const QString &data)
{
    BaixaStock baixa;
    CatalogoDaVenda cat;
    QString erro;
    if (!lerCatalogoDaVenda(consultas, itens, armazem, data, cat, erro)) {
        qWarning().noquote() << "Stock: falha ao ler os artigos da venda —" << erro;
        return baixa;
    }
    const QSqlDatabase db = consultas.ligacao();
    const bool emTransacao = transacaoAberta(db);
    // Records a failed movement; true when the deduction has to stop.
    auto falhou = [&](Movimento m, const QString &onde, const QString &falha) {
        baixa.falhas << onde + QStringLiteral(": ") + falha;
        baixa.motivo = falha;
        baixa.meioMovimento = m == Movimento::AMeio;
        return baixa.meioMovimento || (emTransacao && !transacaoAberta(db));
    };
    for (const ItemComanda &item : itens) {
        if (item.quantidade <= 0) {
            qWarning().noquote() << "Stock: item ignorado (qtd<=0) — designacao=" << item.designacao;
            continue;
        }
        ArtigoStock *artigo = artigoDaLinha(cat, item);
        if (!artigo)
            continue;
        const QList<Componente> componentes = cat.ficha(artigo->id);
        if (!componentes.isEmpty()) {
            for (const Componente &comp : componentes) {
                ArtigoStock *ingrediente = cat.artigo(comp.ingredienteId);
                const double qtd = fis_arredondar(comp.quantidade / comp.rendimento * item.quantidade, 3);
                if (!ingrediente || !ingrediente->baixaStock || comp.ingredienteId <= 0 || qtd <= 0)
                    continue;
                QString falha;
                const Movimento m = aplicarMovimento(consultas, *ingrediente, armazem, -qtd, ctx,
                                                     QStringLiteral("Ficha: ") + item.designacao, emTransacao, falha);
                if (m != Movimento::Aplicado
                    && falhou(m, QStringLiteral("ingrediente %1").arg(comp.ingredienteId), falha))
                    return baixa;
            }
            continue;
        }
        if (!artigo->baixaStock)
            continue;
        QString falha;
        const Movimento m = aplicarMovimento(consultas, *artigo, armazem, -item.quantidade, ctx, QString(), emTransacao,
                                             falha);
        if (m == Movimento::Aplicado)
            continue;
        qWarning().noquote() << "Stock: falha ao descontar artigo (id" << artigo->id << ")" << item.designacao << "—"
                             << falha;
        if (falhou(m, QStringLiteral("artigo %1").arg(artigo->id), falha))
            return baixa;
    }
    return baixa;
}
} // namespace

// ---- Sale writer ----

namespace {
const int FORMA_PAGAMENTO_VARIAS = 5;

const QHash<QString, int> &kMetodoCod()
{
    static const QHash<QString, int> mapa{
        {QStringLiteral("mb"), 1}, {QStringLiteral("cash"), 2},
        {QStringLiteral("mbway"), 3}, {QStringLiteral("outros"), 4}};
    return mapa;
}

const QHash<QString, QString> &kMetodoLabel()
{
    static const QHash<QString, QString> mapa{
        {QStringLiteral("mb"), QStringLiteral("MB")}, {QStringLiteral("cash"), QStringLiteral("CASH")},
        {QStringLiteral("mbway"), QStringLiteral("MBWAY")}, {QStringLiteral("outros"), QStringLiteral("OUTROS")}};
    return mapa;
}

struct PagamentoDocumento
{
    QList<PagamentoParcela> partes;
    double soma = 0.0;
    double recebido = 0.0;
    double troco = 0.0;
    int numFormPag = 0;
    QString desFormPag;
};

// Keeps the parts with a known method and a positive amount, in cents; only
// cash keeps an amount handed over above what it settles.
QList<PagamentoParcela> normalizarPagamentos(const QList<PagamentoParcela> &pagamentos)
{
    QList<PagamentoParcela> partes;
    for (PagamentoParcela p : pagamentos) {
        if (!kMetodoCod().contains(p.metodo) || !(p.valor > 0))
            continue;
        p.valor = fis_arredondarCent(p.valor);
        p.recebido = p.recebido > 0 ? fis_arredondarCent(p.recebido) : p.valor;
        const bool dinheiroComTroco = p.metodo == QLatin1String("cash") && p.recebido >= p.valor;
        if (!dinheiroComTroco)
            p.recebido = p.valor;
        partes.append(p);
    }
    return partes;
}

QString descreverPagamento(const PagamentoDocumento &p, double total)
{
    QString partes;
    if (p.partes.size() == 1) {
        partes = kMetodoLabel().value(p.partes.first().metodo) + QLatin1Char(' ') + fis_valorTexto(total);
    } else {
        QStringList textos;
        for (const PagamentoParcela &parte : p.partes)
            textos << kMetodoLabel().value(parte.metodo) + QLatin1Char(' ') + fis_valorTexto(parte.valor);
        partes = textos.join(QLatin1Char('+'));
    }
    return QStringLiteral("M:|") + partes + QStringLiteral("|R:") + fis_valorTexto(p.recebido)
           + QStringLiteral("|T:") + fis_valorTexto(p.troco);
}

// The payment of a document, or false with the refusal when the parts do not
// settle the total to the cent.
bool prepararPagamento(const QList<PagamentoParcela> &pagamentos, double total,
                       PagamentoDocumento &p, QString &erro)
{
    p.partes = normalizarPagamentos(pagamentos);
    if (p.partes.isEmpty()) {
        erro = t(QStringLiteral("erro.forma_pagamento_falta"));
        return false;
    }
    double recebido = 0.0;
    for (const PagamentoParcela &parte : p.partes) {
        // Cash handed over is stored with the document too.
        if (!fis_valorAceitavel(parte.valor) || !fis_valorAceitavel(parte.recebido)) {
            erro = t(QStringLiteral("erro.documento_fora_limites"));
            return false;
        }
        p.soma += parte.valor;
        recebido += parte.recebido;
    }
    if (!fis_mesmoValor(p.soma, total)) {
        erro = t(QStringLiteral("erro.soma_pagamentos"),
                 {{QStringLiteral("pago"), fis_valorTexto(p.soma)}, {QStringLiteral("total"), fis_valorTexto(total)}});
        return false;
    }
    p.recebido = fis_arredondarCent(recebido);
    p.troco = fis_arredondarCent(p.recebido - p.soma);
    p.numFormPag = p.partes.size() == 1 ? kMetodoCod().value(p.partes.first().metodo) : FORMA_PAGAMENTO_VARIAS;
    p.desFormPag = descreverPagamento(p, total);
    return true;
}

struct ConsultaAConsolidar
{
    qint64 id = 0;
    QString docType;
    QString serie;
    int numero = 0;
    QString referencia() const { return fis_refDocumento(docType, serie, numero); }
};

// The open provisional bills of the account and the given ones, by number.
// A half for each of the two, the order taken here: an OR with a list, or an
// ORDER BY, would make SQLite build a temporary table at every sale.
bool consultasAConsolidar(ConsultasPreparadas &consultas, int contaId, const QList<int> &consultaIds,
                          QList<ConsultaAConsolidar> &lista, QString &erro)
{
    static const QString colunas = QStringLiteral("SELECT c.id, c.doc_type, c.doc_serie, c.numero FROM ");
    static const QString abertas = QStringLiteral(" AND c.anulado = 0 AND c.consolidada = 0");
    static const QString daConta = colunas + QStringLiteral("consultas c WHERE c.conta_aberta_id = ?") + abertas;
    static const QString dadas =
        colunas + QStringLiteral("json_each(?) j CROSS JOIN consultas c ON c.id = j.value WHERE 1") + abertas;
    // The account's own bills come in the first half.
    static const QString ambas = daConta + QStringLiteral(" UNION ALL ") + dadas
                                 + QStringLiteral(" AND c.conta_aberta_id IS NOT ?");
    QVariantList valores;
    if (contaId > 0)
        valores << contaId;
    if (!consultaIds.isEmpty()) {
        QJsonArray ids;
        for (int id : QSet<int>(consultaIds.begin(), consultaIds.end()))
            ids.append(id);
        valores << listaJson(ids);
        if (contaId > 0)
            valores << contaId;
    }
    if (valores.isEmpty())
        return true;
    LinhasLidas q = consultas.ler(consultaIds.isEmpty() ? daConta : (contaId > 0 ? ambas : dadas), valores, erro);
    if (!q.ok())
        return false;
    while (q.proxima())
        lista.append({q.inteiro(0), textoLido(q, 1), textoLido(q, 2), int(q.inteiro(3))});
    std::stable_sort(lista.begin(), lista.end(),
                     [](const ConsultaAConsolidar &a, const ConsultaAConsolidar &b) { return a.numero < b.numero; });
    return true;
}

// Four VAT slots, filled in ascending rate order over the defaults 23, 13, 6, 0.
QList<IVALinha> vagasIva(const QList<IVALinha> &baldes)
{
    QList<IVALinha> vagas{{23, 0, 0}, {13, 0, 0}, {6, 0, 0}, {0, 0, 0}};
    QList<IVALinha> ordenados = baldes;
    std::sort(ordenados.begin(), ordenados.end(),
              [](const IVALinha &a, const IVALinha &b) { return a.taxa < b.taxa; });
    for (int i = 0; i < ordenados.size() && i < vagas.size(); ++i)
        vagas[i] = ordenados.at(i);
    return vagas;
}

struct DadosCliente
{
    QString nome;
    QString contribuinte;
    QString morada;
    QString codPostal;
    QString localidade;
};

bool inserirDocumento(ConsultasPreparadas &consultas, const CabecalhoFiscal &c, const Numeracao &n,
                      const TotaisDocumento &tot, const PagamentoDocumento &pag, const DadosCliente &cliente,
                      int operadorId, const QString &obs, qint64 &docId, QString &erro)
{
    QVariantList valores{
        c.tipoDoc, POSTO, n.numero, c.data, c.hora, c.data, c.data, operadorId,
        cliente.nome.isEmpty() ? QStringLiteral("Consumidor Final") : cliente.nome,
        cliente.contribuinte.isEmpty() ? QString::fromLatin1(NIF_CONSUMIDOR_FINAL) : cliente.contribuinte,
        cliente.morada, cliente.codPostal, cliente.localidade, pag.numFormPag, pag.desFormPag,
        tot.liquido, tot.liquido, tot.imposto, tot.total};
    for (const IVALinha &s : vagasIva(tot.iva))
        valores << s.taxa << s.base << s.valor;
    valores << pag.recebido << pag.recebido << n.assinatura.keyBin << n.assinatura.keyChrs
            << n.assinatura.keyVersion << n.assinatura.nrCert << c.serie << c.docType << n.atcud
            << nuloSeVazio(obs) << db_novoUid();
    if (!consultas.escrever(QStringLiteral(
                "INSERT INTO docs (tipo_doc, posto, numero, emitido, d_doc, h_doc, d_venc, d_sys, num_operador, "
                "num_cf, nome_cf, contribuinte, cliente_morada, cliente_cp, cliente_localidade, num_form_pag, "
                "des_form_pag, nr_parcelas, n_dec, tot_material, tot_desconto, tot_liquido, tot_iva, tot_valor, "
                "suj_taxa1, suj_valor1, suj_iva1, suj_taxa2, suj_valor2, suj_iva2, "
                "suj_taxa3, suj_valor3, suj_iva3, suj_taxa4, suj_valor4, suj_iva4, "
                "recebido, pago, pendente, key_bin, key_chrs, key_version, nr_cert, doc_serie, doc_type, atcud, "
                "obs, uid) "
                "VALUES (?, ?, ?, 1, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 1, 2, ?, 0, ?, ?, ?, "
                "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                valores, erro))
        return false;
    docId = idInserido(consultas, TabelaNumerada::Docs, c, n.numero);
    if (docId <= 0) {
        erro = QStringLiteral("Falha a obter o ID do documento.");
        return false;
    }
    return true;
}

bool inserirLinhasDocumento(ConsultasPreparadas &consultas, qint64 docId, const CabecalhoFiscal &c, int numero,
                            const QList<ItemComanda> &itens, QString &erro)
{
    const QString sql = QStringLiteral(
        "INSERT INTO doc_linhas (doc_id, tipo_doc, posto, numero, linha_f, codigo, designacao, unidade, "
        "quantidade, com_iva, preco_unit, iva, valor, opr) VALUES (?, ?, ?, ?, ?, ?, ?, 'un', ?, 1, ?, ?, ?, 1)");
    int linhaF = 5;
    for (const ItemComanda &item : itens) {
        if (!consultas.escrever(sql, {docId, c.tipoDoc, POSTO, numero, linhaF, item.codigo, item.designacao,
                                    item.quantidade, item.precoUnit, item.iva, fis_arredondarCent(item.total())},
                              erro))
            return false;
        linhaF += 5;
    }
    return true;
}

bool inserirPagamentos(ConsultasPreparadas &consultas, qint64 docId, const CabecalhoFiscal &c,
                       const QList<PagamentoParcela> &partes, QString &erro)
{
    const QString sql = QStringLiteral(
        "INSERT INTO doc_pagamentos (doc_id, metodo_cod, metodo_label, valor, criado_em) VALUES (?, ?, ?, ?, ?)");
    for (const PagamentoParcela &p : partes) {
        if (!consultas.escrever(sql, {docId, kMetodoCod().value(p.metodo), kMetodoLabel().value(p.metodo), p.valor,
                                    c.data + QLatin1Char(' ') + c.hora},
                              erro))
            return false;
    }
    return true;
}

// Marks the provisional bills as part of the sale. A bill that cannot be
// linked would stay open while the receipt names it: the sale is refused.
bool consolidarConsultas(ConsultasPreparadas &consultas, qint64 docId, const QList<ConsultaAConsolidar> &lista,
                         QString &erro)
{
    const QString ligar = db_insertIgnore(consultas.ligacao())
                          + QStringLiteral(" INTO doc_consultas (doc_id, consulta_id, cm_doc_type, cm_serie, cm_numero)"
                                           " VALUES (?, ?, ?, ?, ?)");
    const QString marcar =
        QStringLiteral("UPDATE consultas SET consolidada = 1, doc_id_final = ? WHERE id = ? AND consolidada = 0");
    for (const ConsultaAConsolidar &cm : lista) {
        int marcadas = 0;
        if (!consultas.escrever(ligar, {docId, cm.id, cm.docType, cm.serie, cm.numero}, erro)
            || !consultas.escrever(marcar, {docId, cm.id}, erro, &marcadas))
            return false;
        if (marcadas != 1) {
            erro = t(QStringLiteral("erro.consulta_ja_consolidada"), {{QStringLiteral("ref"), cm.referencia()}});
            return false;
        }
    }
    return true;
}

// Paying an open account closes exactly that row, and with it the table's
// record of what went to production (the next party's order must print). No
// row means it was paid or closed elsewhere: the sale is refused.
bool fecharContaPaga(ConsultasPreparadas &consultas, int contaId, QString &erro)
{
    if (contaId <= 0)
        return true;
    int fechadas = 0;
    if (!consultas.escrever(QStringLiteral("DELETE FROM mesa_comandas_enviadas WHERE mesa_id = "
                                           "(SELECT mesa_id FROM contas_abertas WHERE id = ?)"),
                            {contaId}, erro)
        || !consultas.escrever(QStringLiteral("DELETE FROM contas_abertas WHERE id = ?"), {contaId}, erro, &fechadas))
        return false;
    if (fechadas == 1)
        return true;
    erro = t(QStringLiteral("erro.conta_ja_fechada"));
    return false;
}
} // namespace

VendaResult DatabaseManager::registarVendaReal(int conta_id, const QList<ItemComanda> &itens,
                                               const QList<PagamentoParcela> &pagamentos, int operador_id,
                                               const QList<int> &consulta_ids, const QString &nome_cf,
                                               const QString &contribuinte, const QString &morada,
                                               const QString &cod_postal, const QString &localidade)
{
    VendaResult r;
    if (itens.isEmpty()) {
        r.erro = t(QStringLiteral("erro.conta_vazia"));
        return r;
    }
    if (pagamentos.isEmpty()) {
        r.erro = t(QStringLiteral("erro.forma_pagamento_falta"));
        return r;
    }
    const QString nif = contribuinte.trimmed();
    r.erro = fis_recusaNifComprador(nif, AppFiscal::modulo());
    if (!r.erro.isEmpty() || !linhasValidas(itens, r.erro))
        return r;
    const TotaisDocumento tot = FiscalManager::calcularTotais(itens);
    PagamentoDocumento pag;
    if (!totaisDentroDosLimites(tot, r.erro) || !prepararPagamento(pagamentos, tot.total, pag, r.erro))
        return r;

    ConsultasPreparadas &consultas = preparadas();
    Transacao tx(consultas);
    if (!tx.ok()) {
        r.erro = tx.erro();
        return r;
    }
    FactosLoja factos;
    if (!lerFactosLoja(consultas, true, factos, r.erro))
        return r;
    if (factos.sessao == 0) {
        r.erro = t(QStringLiteral("erro.caixa_fechada_venda"));
        return r;
    }
    CabecalhoFiscal c = cabecalhoAgora(factos, tot.total);
    const bool faturaRecibo = tot.total > factos.limiteSimplificada;
    c.tipoDoc = faturaRecibo ? 2 : 1;
    c.docType = faturaRecibo ? QStringLiteral("FR") : FiscalManager::TIPO_FS;
    EstadoSerie serie;
    QList<ConsultaAConsolidar> lista;
    if (!lerEstadoSerie(consultas, TabelaNumerada::Docs, c, serie, r.erro) || !serieEDataAceites(c, serie, r.erro)
        || !consultasAConsolidar(consultas, conta_id, consulta_ids, lista, r.erro))
        return r;
    for (const ConsultaAConsolidar &cm : lista)
        r.refsCm << cm.referencia();
    const QString obs = r.refsCm.isEmpty() ? QString() : QStringLiteral("Orig: ") + r.refsCm.join(QStringLiteral(", "));

    Numeracao n;
    const DadosCliente cliente{nome_cf, nif, morada, cod_postal, localidade};
    if (!numerarEAssinar(consultas, c, serie, n, r.erro)
        || !inserirDocumento(consultas, c, n, tot, pag, cliente, operador_id, obs, r.docId, r.erro)
        || !inserirLinhasDocumento(consultas, r.docId, c, n.numero, itens, r.erro)
        || !inserirPagamentos(consultas, r.docId, c, pag.partes, r.erro))
        return r;

    const BaixaStock baixa = baixarStock(consultas, itens, factos.armazem,
                                         {r.docId, c.docType, c.serie, n.numero, operador_id}, c.data);
    for (const QString &falha : baixa.falhas)
        qWarning().noquote() << "Stock: erro na baixa (doc" << r.docId << "):" << falha;
    if (!tx.aberta() || baixa.meioMovimento) {
        r.erro = baixa.motivo.isEmpty() ? tx.erro() : baixa.motivo;
        return r;
    }
    if (!consolidarConsultas(consultas, r.docId, lista, r.erro) || !fecharContaPaga(consultas, conta_id, r.erro)
        || !ficheiroAindaNoLugar(m_db, m_caminhoFicheiro, r.erro))
        return r;

    QString erroCommit;
    if (!tx.commit(erroCommit) && !documentoGuardado(m_db, TabelaNumerada::Docs, c, n.numero, erroCommit, r))
        return r;
    preencherDocumento(r, c, n, tot.total);
    r.ok = true;
    r.troco = pag.troco;
    r.pagamentos = pag.partes;
    r.emitNif = factos.lojaNif;
    r.adqNif = nif.isEmpty() ? QString::fromLatin1(NIF_CONSUMIDOR_FINAL) : nif;
    r.adqNome = nome_cf.trimmed();
    r.adqMorada = morada.trimmed();
    r.adqCp = cod_postal.trimmed();
    r.adqLocalidade = localidade.trimmed();
    return r;
}


// ---- Provisional bill writer ----

namespace {
bool inserirConsulta(ConsultasPreparadas &consultas, const CabecalhoFiscal &c, const Numeracao &n,
                     const TotaisDocumento &tot, int mesaId, const QString &mesaNome, int operadorId,
                     int contaAbertaId, qint64 &id, QString &erro)
{
    if (!consultas.escrever(QStringLiteral(
                "INSERT INTO consultas ( tipo_doc, doc_type, doc_serie, numero, posto, d_doc, h_doc, d_sys, mesa_id, "
                "mesa_nome, conta_aberta_id, num_operador, tot_liquido, tot_iva, tot_valor, key_bin, key_chrs, "
                "key_version, nr_cert, atcud, uid) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {c.tipoDoc, c.docType, c.serie, n.numero, POSTO, c.data, c.hora, c.data, nuloSeMenorQue1(mesaId),
                 nuloSeVazio(mesaNome), nuloSeMenorQue1(contaAbertaId), operadorId, tot.liquido, tot.imposto,
                 tot.total, n.assinatura.keyBin, n.assinatura.keyChrs, n.assinatura.keyVersion, n.assinatura.nrCert,
                 n.atcud, db_novoUid()},
                erro))
        return false;
    id = idInserido(consultas, TabelaNumerada::Consultas, c, n.numero);
    if (id <= 0) {
        erro = QStringLiteral("Falha a obter o ID da consulta.");
        return false;
    }
    return true;
}

bool inserirLinhasConsulta(ConsultasPreparadas &consultas, qint64 consultaId, const QList<ItemComanda> &itens,
                           QString &erro)
{
    const QString sql = QStringLiteral(
        "INSERT INTO consulta_linhas ( consulta_id, linha_f, codigo, designacao, unidade, quantidade, preco_unit, "
        "iva, valor) VALUES (?, ?, ?, ?, 'UN', ?, ?, ?, ?)");
    int linhaF = 5;
    for (const ItemComanda &item : itens) {
        if (!consultas.escrever(sql, {consultaId, linhaF, item.codigo, item.designacao, item.quantidade, item.precoUnit,
                                      item.iva, fis_arredondarCent(item.total())},
                                erro))
            return false;
        linhaF += 5;
    }
    return true;
}
} // namespace

VendaResult DatabaseManager::registarConsulta(const QList<ItemComanda> &itens, int mesaId, const QString &mesaNome,
                                              int operadorId, int contaAbertaId)
{
    VendaResult r;
    if (itens.isEmpty()) {
        r.erro = t(QStringLiteral("erro.conta_vazia"));
        return r;
    }
    if (!linhasValidas(itens, r.erro))
        return r;
    const TotaisDocumento tot = FiscalManager::calcularTotais(itens);
    if (!totaisDentroDosLimites(tot, r.erro))
        return r;

    ConsultasPreparadas &consultas = preparadas();
    Transacao tx(consultas);
    if (!tx.ok()) {
        r.erro = tx.erro();
        return r;
    }
    FactosLoja factos;
    if (!lerFactosLoja(consultas, false, factos, r.erro))
        return r;
    CabecalhoFiscal c = cabecalhoAgora(factos, tot.total);
    c.tipoDoc = 10;
    c.docType = FiscalManager::TIPO_CM;
    EstadoSerie serie;
    Numeracao n;
    if (!lerEstadoSerie(consultas, TabelaNumerada::Consultas, c, serie, r.erro) || !serieEDataAceites(c, serie, r.erro)
        || !numerarEAssinar(consultas, c, serie, n, r.erro)
        || !inserirConsulta(consultas, c, n, tot, mesaId, mesaNome, operadorId, contaAbertaId, r.docId, r.erro)
        || !inserirLinhasConsulta(consultas, r.docId, itens, r.erro)
        || !ficheiroAindaNoLugar(m_db, m_caminhoFicheiro, r.erro))
        return r;
    QString erroCommit;
    if (!tx.commit(erroCommit) && !documentoGuardado(m_db, TabelaNumerada::Consultas, c, n.numero, erroCommit, r))
        return r;
    preencherDocumento(r, c, n, tot.total);
    r.ok = true;
    r.emitNif = factos.lojaNif;
    r.adqNif = QString::fromLatin1(NIF_CONSUMIDOR_FINAL);
    return r;
}

// ---- Stock deduction on its own ----

int DatabaseManager::armazemPrincipalId()
{
    QSqlQuery q(m_db);
    for (const char *sql : {"SELECT id FROM armazens WHERE principal = 1 AND ativo = 1 ORDER BY id LIMIT 1",
                            "SELECT id FROM armazens WHERE ativo = 1 ORDER BY id LIMIT 1"}) {
        if (q.exec(QLatin1String(sql)) && q.next())
            return q.value(0).toInt();
    }
    return 0;
}

namespace {
// The sale's catalogue reader for one item, so that the item reads the same
// here as in a sale: its stock and, with a recipe valid on the day, its
// ingredients.
bool lerCatalogoDoArtigo(ConsultasPreparadas &consultas, int artigoId, int armazem, const QDate &dia,
                         CatalogoDaVenda &cat, QString &erro)
{
    ItemComanda linha;
    linha.artigoId = artigoId;
    return lerCatalogoDaVenda(consultas, {linha}, armazem, textoData(dia), cat, erro);
}

// The yield of the item's recipe version valid on the day; 1 when there is
// none or it is not positive.
double rendimentoDaVersao(ConsultasPreparadas &consultas, int artigoId, const QDate &dia)
{
    QString erro;
    LinhasLidas q = consultas.ler(QStringLiteral("SELECT rendimento FROM ficha_versoes WHERE id = (")
                                      + versaoDoDia(QStringLiteral("?")) + QLatin1Char(')'),
                                  {artigoId, dia.toString(QStringLiteral("yyyy-MM-dd"))}, erro);
    const double rendimento = q.proxima() ? q.valor(0).toDouble() : 0.0;
    return rendimento > 0 ? rendimento : 1.0;
}
} // namespace

double DatabaseManager::fichaAtiva(int artigoId, QList<FichaComponente> &componentes, const QDate &dia)
{
    componentes.clear();
    ConsultasPreparadas &consultas = preparadas();
    CatalogoDaVenda cat;
    QString erro;
    if (lerCatalogoDoArtigo(consultas, artigoId, 0, dia, cat, erro)) {
        for (const Componente &c : cat.ficha(artigoId)) {
            if (const ArtigoStock *ingrediente = cat.artigo(c.ingredienteId))
                componentes.append({c.ingredienteId, ingrediente->codigo, ingrediente->designacao, c.quantidade,
                                    ingrediente->baixaStock});
        }
    }
    return rendimentoDaVersao(consultas, artigoId, dia);
}

// One movement, all or nothing: the item's stock, the warehouse's stock and
// the movement row stand or fall together.
QString DatabaseManager::stockAplicarMovimento(int artigoId, int armazemId, double qtd, const QString &tipo,
                                               qint64 docId, const QString &docType, const QString &serie,
                                               int numero, int operadorId, const QString &obs)
{
    if (artigoId <= 0)
        return {};
    ConsultasPreparadas &consultas = preparadas();
    CatalogoDaVenda cat;
    QString erro;
    // "Not found" only from a read that succeeded: a failed one is the disk's.
    if (!lerCatalogoDoArtigo(consultas, artigoId, armazemId, Relogio::agora().date(), cat, erro))
        return erro;
    ArtigoStock *artigo = cat.artigo(artigoId);
    if (!artigo)
        return t(QStringLiteral("erro.artigo_nao_encontrado"));

    PontoSalvaguarda ponto(m_db, QStringLiteral("movimento_stock"));
    if (!ponto.ok())
        return ponto.erro();
    // A failed step is rolled back with the savepoint, whatever putting the
    // stock back could not undo.
    if (aplicarMovimento(consultas, *artigo, armazemId, qtd,
                         {docId, docType, serie, numero, operadorId, tipo}, obs, transacaoAberta(m_db), erro)
        != Movimento::Aplicado)
        return erro;
    return ponto.libertar(erro) ? QString() : erro;
}

QStringList DatabaseManager::baixarStockVenda(const QList<ItemComanda> &itens, qint64 docId, const QString &docType,
                                              const QString &serie, int numero, int operadorId, const QDate &dia)
{
    // Outside a sale the deduction is one unit of its own, so that a movement
    // that could not be undone goes with the rest.
    std::optional<PontoSalvaguarda> ponto;
    if (!transacaoAberta(m_db))
        ponto.emplace(m_db, QStringLiteral("baixa_stock"));
    const BaixaStock baixa =
        baixarStock(preparadas(), itens, armazemPrincipalId(), {docId, docType, serie, numero, operadorId},
                    textoData(dia));
    QString erro;
    if (ponto && ponto->ok() && !baixa.meioMovimento)
        ponto->libertar(erro);
    return baixa.falhas;
}


// ---- Second copy of a sale ----

namespace {
const QHash<int, QString> &kCodMetodo()
{
    static const QHash<int, QString> mapa{
        {1, QStringLiteral("mb")}, {2, QStringLiteral("cash")},
        {3, QStringLiteral("mbway")}, {4, QStringLiteral("outros")}};
    return mapa;
}

// Stores made before the reprint counter existed get it on the first second
// copy; the probe keeps the ALTER from running when the column is there.
// A probe that could not be read is no answer: the copy is refused.
bool garantirColunaReimpressao(const QSqlDatabase &db, QString &erro)
{
    QSqlQuery q(db);
    const QString contar = db_ehSqlite(db)
        ? QStringLiteral("SELECT COUNT(*) FROM pragma_table_info('docs') WHERE name = 'n_reimp'")
        : QStringLiteral("SELECT COUNT(*) FROM INFORMATION_SCHEMA.COLUMNS WHERE TABLE_SCHEMA = DATABASE() "
                         "AND TABLE_NAME = 'docs' AND COLUMN_NAME = 'n_reimp'");
    if (!correr(q, contar, {}, erro))
        return false;
    if (!q.next()) {
        erro = FalhaSqlite::texto(q.lastError());
        return false;
    }
    if (q.value(0).toInt() > 0)
        return true;
    return correr(q, QStringLiteral("ALTER TABLE `docs` ADD COLUMN `n_reimp` SMALLINT UNSIGNED NOT NULL DEFAULT 0"), {},
                  erro);
}

struct DocumentoGuardado
{
    VendaResult venda;
    QString nomeCf;
    int numFormPag = 0;
};

// False with the disk's text when the row could not be read, and with "not
// found" only when it is absent.
bool lerDocumentoGuardado(const QSqlDatabase &db, int docId, DocumentoGuardado &doc, QString &erro)
{
    QSqlQuery q(db);
    if (!correr(q, QStringLiteral("SELECT doc_type, doc_serie, numero, d_doc, h_doc, nome_cf, contribuinte, tot_valor, "
                                  "key_chrs, nr_cert, atcud, COALESCE(n_reimp, 0), num_form_pag, anulado "
                                  "FROM docs WHERE id = ?"),
                {docId}, erro))
        return false;
    if (!q.next()) {
        erro = q.lastError().isValid() ? FalhaSqlite::texto(q.lastError())
                                       : t(QStringLiteral("erro.documento_nao_encontrado"));
        return false;
    }
    VendaResult &r = doc.venda;
    r.docId = docId;
    r.docType = q.value(0).toString();
    r.docSerie = q.value(1).toString();
    r.numero = q.value(2).toInt();
    r.dDoc = q.value(3).toString();
    r.hDoc = q.value(4).toString();
    r.adqNif = q.value(6).toString();
    r.total = q.value(7).toDouble();
    r.keyChrs = q.value(8).toString();
    r.nrCert = q.value(9).toInt();
    r.atcud = q.value(10).toString();
    r.segundaVia = true;
    r.nVia = q.value(11).toInt() + 1;
    r.anulado = q.value(13).toInt() != 0;
    doc.nomeCf = q.value(5).toString();
    doc.numFormPag = q.value(12).toInt();
    return true;
}

// The stored parts; a document recorded without payment rows falls back on
// its single payment method for the whole total.
// Whether a select stepped to its end, not stopped on a failure (its text in `erro`).
bool lidaAteAoFim(const QSqlQuery &q, QString &erro)
{
    if (!q.lastError().isValid())
        return true;
    erro = FalhaSqlite::texto(q.lastError());
    return false;
}

// The stored parts; a document recorded without payment rows falls back on
// its single payment method for the whole total. Rows that could not be read
// are not "no rows": false.
bool pagamentosGuardados(const QSqlDatabase &db, int docId, int numFormPag, double total,
                         QList<PagamentoParcela> &partes, QString &erro)
{
    QSqlQuery q(db);
    if (!correr(q, QStringLiteral("SELECT metodo_cod, valor FROM doc_pagamentos WHERE doc_id = ? ORDER BY id"),
                {docId}, erro))
        return false;
    while (q.next())
        partes.append({kCodMetodo().value(q.value(0).toInt(), QStringLiteral("outros")), q.value(1).toDouble(), 0.0});
    if (!lidaAteAoFim(q, erro))
        return false;
    if (partes.isEmpty() && kCodMetodo().contains(numFormPag))
        partes.append({kCodMetodo().value(numFormPag), total, 0.0});
    return true;
}

bool linhasGuardadas(const QSqlDatabase &db, int docId, QList<ItemComanda> &itens, QString &erro)
{
    QSqlQuery q(db);
    if (!correr(q, QStringLiteral("SELECT designacao, quantidade, preco_unit, iva FROM doc_linhas WHERE doc_id = ? "
                                  "ORDER BY linha_f, id"),
                {docId}, erro))
        return false;
    while (q.next()) {
        ItemComanda item;
        item.designacao = q.value(0).toString();
        item.quantidade = q.value(1).toDouble();
        item.precoUnit = q.value(2).toDouble();
        item.iva = q.value(3).toDouble();
        itens.append(item);
    }
    return lidaAteAoFim(q, erro);
}

bool contarReimpressao(const QSqlDatabase &db, int docId, const QString &motivo, QString &erro)
{
    QSqlQuery q(db);
    return correr(q, QStringLiteral("UPDATE docs SET n_reimp = COALESCE(n_reimp, 0) + 1, motivo_reimp = ? WHERE id = ?"),
                  {motivo, docId}, erro);
}
} // namespace

VendaResult DatabaseManager::prepararReimpressao(int docId, QList<ItemComanda> &itens, QString &mesaNome,
                                                 QString &erro)
{
    itens.clear();
    mesaNome.clear();
    VendaResult falha;
    if (docId < 1) {
        erro = falha.erro = t(QStringLiteral("erro.documento_invalido"));
        return falha;
    }
    // Every part of the copy is read before it is counted: a copy missing
    // what could not be read is not offered, and the counter stays.
    DocumentoGuardado doc;
    FactosLoja loja;
    QList<ItemComanda> linhas;
    if (!garantirColunaReimpressao(m_db, erro) || !lerDocumentoGuardado(m_db, docId, doc, erro)
        || !lerFactosLoja(preparadas(), false, loja, erro)
        || !pagamentosGuardados(m_db, docId, doc.numFormPag, doc.venda.total, doc.venda.pagamentos, erro)
        || !linhasGuardadas(m_db, docId, linhas, erro)) {
        falha.erro = erro;
        return falha;
    }
    VendaResult r = doc.venda;
    r.emitNif = loja.lojaNif;
    const QString quando = Relogio::agora().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!contarReimpressao(m_db, docId, QStringLiteral("2a via #%1 %2").arg(r.nVia).arg(quando), erro)) {
        falha.erro = erro;
        return falha;
    }
    r.ok = true;
    mesaNome = doc.nomeCf.isEmpty() ? QStringLiteral("—") : doc.nomeCf;
    itens = linhas;
    return r;
}

// ---- Meta-object adapters of the document writers ----

namespace {
ItemComanda itemDoMapa(const QVariantMap &m)
{
    ItemComanda item;
    item.artigoId = m.value(QStringLiteral("artigo_id"), 0).toInt();
    item.codigo = m.value(QStringLiteral("codigo")).toString();
    item.designacao = m.value(QStringLiteral("designacao")).toString();
    item.precoUnit = m.value(QStringLiteral("preco_unit"), 0.0).toDouble();
    item.iva = m.value(QStringLiteral("iva"), 23.0).toDouble();
    item.quantidade = m.value(QStringLiteral("quantidade"), 1.0).toDouble();
    return item;
}

QList<ItemComanda> itensDosMapas(const QVariantList &lista)
{
    QList<ItemComanda> itens;
    for (const QVariant &v : lista)
        itens.append(itemDoMapa(v.toMap()));
    return itens;
}

QList<PagamentoParcela> pagamentosDosMapas(const QVariantList &lista)
{
    QList<PagamentoParcela> partes;
    for (const QVariant &v : lista) {
        const QVariantMap m = v.toMap();
        const double valor = m.value(QStringLiteral("valor"), 0.0).toDouble();
        partes.append({m.value(QStringLiteral("metodo")).toString(), valor,
                       m.value(QStringLiteral("recebido"), valor).toDouble()});
    }
    return partes;
}

QList<int> inteirosDaLista(const QVariantList &lista)
{
    QList<int> valores;
    for (const QVariant &v : lista)
        valores.append(v.toInt());
    return valores;
}

// The keys every writer's map form shares.
QVariantMap mapaDocumento(const VendaResult &r)
{
    return {{QStringLiteral("doc_type"), r.docType},
            {QStringLiteral("doc_serie"), r.docSerie},
            {QStringLiteral("numero"), r.numero},
            {QStringLiteral("atcud"), r.atcud},
            {QStringLiteral("total"), r.total},
            {QStringLiteral("troco"), r.troco},
            {QStringLiteral("d_doc"), r.dDoc},
            {QStringLiteral("h_doc"), r.hDoc},
            {QStringLiteral("segunda_via"), r.segundaVia},
            {QStringLiteral("n_via"), r.nVia},
            {QStringLiteral("key_chrs"), r.keyChrs},
            {QStringLiteral("nr_cert"), r.nrCert},
            {QStringLiteral("emit_nif"), r.emitNif},
            {QStringLiteral("adq_nif"), r.adqNif}};
}

QVariantMap mapaResultado(const VendaResult &r)
{
    QVariantMap m = mapaDocumento(r);
    m.insert(QStringLiteral("ok"), r.ok);
    m.insert(QStringLiteral("erro"), r.erro);
    m.insert(QStringLiteral("doc_id"), r.docId);
    return m;
}
} // namespace

QVariantMap DatabaseManager::registarVendaRealQml(int conta_id, const QVariantList &itens,
                                                  const QVariantList &pagamentos, int operador_id,
                                                  const QVariantList &consulta_ids, const QString &nome_cf,
                                                  const QString &contribuinte, const QString &morada,
                                                  const QString &cod_postal, const QString &localidade)
{
    const VendaResult r = registarVendaReal(conta_id, itensDosMapas(itens), pagamentosDosMapas(pagamentos),
                                            operador_id, inteirosDaLista(consulta_ids), nome_cf, contribuinte,
                                            morada, cod_postal, localidade);
    QVariantMap m = mapaResultado(r);
    m.insert(QStringLiteral("adq_nome"), r.adqNome);
    m.insert(QStringLiteral("adq_morada"), r.adqMorada);
    m.insert(QStringLiteral("adq_cp"), r.adqCp);
    m.insert(QStringLiteral("adq_localidade"), r.adqLocalidade);
    m.insert(QStringLiteral("refs_cm"), r.refsCm);
    return m;
}

QVariantMap DatabaseManager::registarConsultaQml(int mesa_id, const QString &mesa_nome, int operador_id,
                                                 const QVariantList &itens, int conta_aberta_id)
{
    QVariantMap m = mapaResultado(registarConsulta(itensDosMapas(itens), mesa_id, mesa_nome, operador_id,
                                                   conta_aberta_id));
    m.insert(QStringLiteral("refs_cm"), QStringList());
    return m;
}

QVariantMap DatabaseManager::prepararReimpressaoQml(int doc_id)
{
    QList<ItemComanda> itens;
    QString mesaNome;
    QString erro;
    const VendaResult r = prepararReimpressao(doc_id, itens, mesaNome, erro);
    if (!r.ok)
        return {{QStringLiteral("ok"), false}, {QStringLiteral("erro"), erro}};

    QVariantMap venda = mapaDocumento(r);
    venda.insert(QStringLiteral("refs_cm"), r.refsCm);
    venda.insert(QStringLiteral("anulado"), r.anulado);
    QVariantList linhas;
    for (const ItemComanda &item : itens)
        linhas.append(QVariantMap{{QStringLiteral("designacao"), item.designacao},
                                  {QStringLiteral("preco_unit"), item.precoUnit},
                                  {QStringLiteral("iva"), item.iva},
                                  {QStringLiteral("quantidade"), item.quantidade}});
    QVariantList partes;
    for (const PagamentoParcela &p : r.pagamentos)
        partes.append(QVariantMap{{QStringLiteral("metodo"), p.metodo}, {QStringLiteral("valor"), p.valor}});
    return {{QStringLiteral("ok"), true},
            {QStringLiteral("erro"), QString()},
            {QStringLiteral("venda"), venda},
            {QStringLiteral("itens"), linhas},
            {QStringLiteral("pagamentos"), partes},
            {QStringLiteral("mesaNome"), mesaNome}};
}

// ---- Receipt data map ----

namespace {
// The receipt's QR image as a PNG data address; empty when it cannot be made.
QString db_qrImagemBase64(const QString &texto, int escala, int borda)
{
    const QImage imagem = ReceiptDialog::gerarQrImagem(texto, escala, borda);
    if (imagem.isNull())
        return {};
    QByteArray png;
    QBuffer destino(&png);
    if (!destino.open(QIODevice::WriteOnly) || !imagem.save(&destino, "PNG"))
        return {};
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

VendaResult vendaDoMapa(const QVariantMap &m)
{
    VendaResult v;
    v.docType = m.value(QStringLiteral("doc_type")).toString();
    v.docSerie = m.value(QStringLiteral("doc_serie")).toString();
    v.numero = m.value(QStringLiteral("numero")).toInt();
    v.atcud = m.value(QStringLiteral("atcud")).toString();
    v.keyChrs = m.value(QStringLiteral("key_chrs")).toString();
    v.nrCert = m.value(QStringLiteral("nr_cert")).toInt();
    v.total = m.value(QStringLiteral("total")).toDouble();
    v.troco = m.value(QStringLiteral("troco")).toDouble();
    v.emitNif = m.value(QStringLiteral("emit_nif")).toString();
    v.adqNif = m.value(QStringLiteral("adq_nif")).toString();
    v.adqNome = m.value(QStringLiteral("adq_nome")).toString();
    v.adqMorada = m.value(QStringLiteral("adq_morada")).toString();
    v.adqCp = m.value(QStringLiteral("adq_cp")).toString();
    v.adqLocalidade = m.value(QStringLiteral("adq_localidade")).toString();
    v.segundaVia = m.value(QStringLiteral("segunda_via")).toBool();
    v.nVia = m.value(QStringLiteral("n_via")).toInt();
    v.dDoc = m.value(QStringLiteral("d_doc")).toString();
    v.hDoc = m.value(QStringLiteral("h_doc")).toString();
    v.anulado = m.value(QStringLiteral("anulado")).toBool();
    for (const QVariant &ref : m.value(QStringLiteral("refs_cm")).toList())
        v.refsCm << ref.toString();
    return v;
}

QString juntarNaoVazios(const QStringList &partes)
{
    QStringList presentes;
    for (const QString &parte : partes) {
        if (!parte.isEmpty())
            presentes << parte;
    }
    return presentes.join(QStringLiteral(" · "));
}

bool nifDeCliente(const QString &nif)
{
    return !nif.isEmpty() && nif != QLatin1String(NIF_CONSUMIDOR_FINAL);
}

QVariantList mapasLinhasRecibo(const QList<ItemComanda> &itens)
{
    QVariantList linhas;
    for (const ReceiptDialog::LinhaAgrupada &l : ReceiptDialog::agruparLinhas(itens))
        linhas.append(QVariantMap{{QStringLiteral("designacao"), l.designacao},
                                  {QStringLiteral("quantidade"), l.quantidade},
                                  {QStringLiteral("precoUnit"), l.quantidade > 0 ? l.total / l.quantidade : 0.0},
                                  {QStringLiteral("iva"), l.iva},
                                  {QStringLiteral("total"), l.total}});
    return linhas;
}

QVariantList mapasPagamentosRecibo(const QList<PagamentoParcela> &partes)
{
    const QHash<QString, QString> rotulos{
        {QStringLiteral("mb"), t(QStringLiteral("pagamento.metodo_mb"))},
        {QStringLiteral("cash"), t(QStringLiteral("pagamento.metodo_cash"))},
        {QStringLiteral("mbway"), t(QStringLiteral("pagamento.metodo_mbway"))},
        {QStringLiteral("outros"), t(QStringLiteral("pagamento.metodo_outros"))}};
    QVariantList mapas;
    for (const PagamentoParcela &p : partes)
        mapas.append(QVariantMap{{QStringLiteral("metodo"), p.metodo},
                                 {QStringLiteral("label"), rotulos.value(p.metodo, p.metodo)},
                                 {QStringLiteral("valor"), p.valor}});
    return mapas;
}

QVariantList mapasIva(const QList<IVALinha> &baldes)
{
    QVariantList mapas;
    for (const IVALinha &b : baldes)
        mapas.append(QVariantMap{{QStringLiteral("taxa"), b.taxa},
                                 {QStringLiteral("base"), b.base},
                                 {QStringLiteral("valor"), b.valor}});
    return mapas;
}

QVariantMap mapaLoja()
{
    const QString nome = AppFiscal::loja(QStringLiteral("nome"));
    const QString telefone = AppFiscal::loja(QStringLiteral("telefone"));
    const QString localidade =
        (AppFiscal::loja(QStringLiteral("cp")) + QLatin1Char(' ') + AppFiscal::loja(QStringLiteral("localidade")))
            .trimmed();
    return {{QStringLiteral("lojaNome"), nome.isEmpty() ? AppFiscal::marca() : nome},
            {QStringLiteral("lojaFiscalNome"), AppFiscal::loja(QStringLiteral("nome_fiscal"))},
            {QStringLiteral("lojaNifLabel"),
             AppFiscal::modulo() == QLatin1String("MZ") ? QStringLiteral("NUIT") : QStringLiteral("NIF")},
            {QStringLiteral("lojaNif"), AppFiscal::loja(QStringLiteral("nif"))},
            {QStringLiteral("lojaEndereco"),
             juntarNaoVazios({AppFiscal::loja(QStringLiteral("morada")), localidade,
                              AppFiscal::loja(QStringLiteral("pais"))})},
            {QStringLiteral("lojaContactos"), telefone.isEmpty() ? QString() : QStringLiteral("Tel: ") + telefone},
            {QStringLiteral("lojaWeb"),
             juntarNaoVazios({AppFiscal::loja(QStringLiteral("email")), AppFiscal::loja(QStringLiteral("site"))})},
            {QStringLiteral("lojaSlogan"), AppFiscal::loja(QStringLiteral("slogan"))}};
}

QVariantMap mapaCliente(const VendaResult &v)
{
    const bool temCliente = !v.adqNome.isEmpty() || nifDeCliente(v.adqNif) || !v.adqMorada.isEmpty()
                            || !v.adqCp.isEmpty() || !v.adqLocalidade.isEmpty();
    return {{QStringLiteral("temCliente"), temCliente},
            {QStringLiteral("clienteNome"), v.adqNome},
            {QStringLiteral("clienteNif"), nifDeCliente(v.adqNif) ? v.adqNif : QString()},
            {QStringLiteral("clienteMorada"), v.adqMorada},
            {QStringLiteral("clienteCp"), v.adqCp},
            {QStringLiteral("clienteLocalidade"), v.adqLocalidade}};
}
} // namespace

QVariantMap DatabaseManager::prepararReciboQml(const QString &mesa_nome, const QString &operador_nome,
                                               const QVariantList &itens, const QVariantList &pagamentos,
                                               const QVariantMap &venda)
{
    const QList<ItemComanda> linhas = itensDosMapas(itens);
    VendaResult v = vendaDoMapa(venda);
    v.pagamentos = pagamentosDosMapas(pagamentos);

    // As on the receipt: the document's own date and time whenever they are known.
    const QDateTime agora = Relogio::agora();
    const QDate dia = v.dDoc.isEmpty() ? agora.date() : QDate::fromString(v.dDoc, QStringLiteral("yyyy-MM-dd"));
    const QString horaDoc = v.hDoc.isEmpty() ? agora.time().toString(QStringLiteral("HH:mm:ss")) : v.hDoc;
    const bool modoTeste = v.nrCert == 0;
    const QList<IVALinha> iva = FiscalManager::calcularIVA(linhas);
    const QString qrImagem =
        AppFiscal::modulo() == QLatin1String("PT")
            ? db_qrImagemBase64(FiscalManager::gerarStringQR(v, iva, dia.toString(QStringLiteral("yyyyMMdd")), modoTeste),
                                4, 4)
            : QString();

    QVariantMap mapa = mapaLoja();
    mapa.insert(mapaCliente(v));
    mapa.insert({{QStringLiteral("numDoc"), QStringLiteral("%1 %2/%3").arg(v.docType, v.docSerie).arg(v.numero)},
                 {QStringLiteral("segundaVia"), v.segundaVia},
                 {QStringLiteral("nVia"), v.nVia},
                 {QStringLiteral("anulado"), v.anulado},
                 {QStringLiteral("refsCm"), v.refsCm},
                 {QStringLiteral("mesaNome"), mesa_nome},
                 {QStringLiteral("operadorNome"), operador_nome},
                 {QStringLiteral("dataDoc"), dia.toString(QStringLiteral("dd/MM/yyyy"))},
                 {QStringLiteral("horaDoc"), horaDoc},
                 {QStringLiteral("modulo"), AppFiscal::modulo()},
                 {QStringLiteral("modoTeste"), modoTeste},
                 {QStringLiteral("numAt"), modoTeste ? QStringLiteral("Nº TESTE/AT (chaves de teste)")
                                                     : QStringLiteral("Cert. AT nº %1").arg(v.nrCert)},
                 {QStringLiteral("keyChrs"), v.keyChrs},
                 {QStringLiteral("atcud"), v.atcud},
                 {QStringLiteral("qrImagem"), qrImagem},
                 {QStringLiteral("itens"), mapasLinhasRecibo(linhas)},
                 {QStringLiteral("total"), v.total},
                 {QStringLiteral("troco"), v.troco},
                 {QStringLiteral("pagamentos"), mapasPagamentosRecibo(v.pagamentos)},
                 {QStringLiteral("ivaBreakdown"), mapasIva(iva)}});
    return mapa;
}
