/*
 * Enciphers short secrets with AES-256-GCM under a 32-byte key read from a file. `proteger`
 * creates that file on first use, reads the key, draws a fresh 12-byte nonce and stores prefix +
 * base64(nonce | ciphertext | tag). `revelar` reverses these steps and authenticates `contexto` as
 * additional data, so a value only opens under the same context. Key bytes live in a
 * `ChaveEmMemoria`, which wipes them when the operation's scope ends, and each cipher run owns its
 * own `ContextoCifra`.
 */
#include "CofreSegredos.h"

#include "I18n.h"
#include "OperacoesFicheiro.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {
// "gcm1:" + base64(nonce | ciphertext | tag). The version in the prefix lets a
// later cipher sit beside this one.
const QString PREFIXO = QStringLiteral("gcm1:");
// 32 bytes is the AES-256 key size, 12 bytes the GCM nonce length set explicitly below, and 16
// bytes the full GCM tag.
const int TAM_CHAVE = 32;
const int TAM_NONCE = 12;
const int TAM_TAG = 16;

// The key leaves memory with the operation that needed it.
class ChaveEmMemoria
{
public:
    // `OPENSSL_cleanse` overwrites the bytes in a way the compiler does not remove, on every path
    // out of the calling function, failure ones included.
    ~ChaveEmMemoria()
    {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), size_t(bytes.size()));
    }
    QByteArray bytes;
};

class ContextoCifra
{
public:
    // Allocation can fail and leave `p` null; both cipher functions check that before using it.
    // Copying is deleted so the context is freed exactly once.
    ContextoCifra() : p(EVP_CIPHER_CTX_new()) {}
    ~ContextoCifra() { EVP_CIPHER_CTX_free(p); }
    ContextoCifra(const ContextoCifra &) = delete;
    ContextoCifra &operator=(const ContextoCifra &) = delete;
    EVP_CIPHER_CTX *p;
};

const unsigned char *bytesDe(const QByteArray &b)
{
    return reinterpret_cast<const unsigned char *>(b.constData());
}

unsigned char *bytesDe(QByteArray &b)
{
    return reinterpret_cast<unsigned char *>(b.data());
}

// Ciphertext followed by the tag; false only when the library fails.
bool cifrar(const QByteArray &chave, const QByteArray &nonce, const QByteArray &contexto,
            const QByteArray &claro, QByteArray &saida)
{
    ContextoCifra c;
    int n = 0;
    // GCM does not pad, so the ciphertext is exactly as long as the plaintext and the 16-byte tag
    // follows it in the same buffer.
    saida = QByteArray(claro.size() + TAM_TAG, '\0');
    if (!c.p || EVP_EncryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_IVLEN, TAM_NONCE, nullptr) != 1
        || EVP_EncryptInit_ex(c.p, nullptr, nullptr, bytesDe(chave), bytesDe(nonce)) != 1)
        return false;
    // Passing the context with a null output buffer feeds it as authenticated additional data; it
    // is not enciphered, but any change to it makes the tag differ.
    if (!contexto.isEmpty()
        && EVP_EncryptUpdate(c.p, nullptr, &n, bytesDe(contexto), int(contexto.size())) != 1)
        return false;
    int escritos = 0;
    if (!claro.isEmpty()) {
        if (EVP_EncryptUpdate(c.p, bytesDe(saida), &n, bytesDe(claro), int(claro.size())) != 1)
            return false;
        escritos = n;
    }
    // Final is written after the bytes already produced, and for GCM it adds none.
    if (EVP_EncryptFinal_ex(c.p, bytesDe(saida) + escritos, &n) != 1)
        return false;
    escritos += n;
    // Succeeds only if every plaintext byte came out; the tag is then written just after the
    // ciphertext.
    return escritos == claro.size()
        && EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_GET_TAG, TAM_TAG, bytesDe(saida) + escritos) == 1;
}

// False when the tag does not match: a wrong key, a wrong context or a
// changed value.
bool decifrar(const QByteArray &chave, const QByteArray &nonce, const QByteArray &contexto,
              const QByteArray &cifradoComTag, QByteArray &claro)
{
    // The last 16 bytes are the tag. `revelar` has already made sure at least that many are
    // present, so the ciphertext part may be empty but never negative.
    const QByteArray cifrado = cifradoComTag.left(cifradoComTag.size() - TAM_TAG);
    QByteArray tag = cifradoComTag.right(TAM_TAG);
    ContextoCifra c;
    int n = 0;
    // The buffer has room to spare and is cut to the bytes actually produced at the end.
    claro = QByteArray(cifrado.size() + TAM_TAG, '\0');
    if (!c.p || EVP_DecryptInit_ex(c.p, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_IVLEN, TAM_NONCE, nullptr) != 1
        || EVP_DecryptInit_ex(c.p, nullptr, nullptr, bytesDe(chave), bytesDe(nonce)) != 1)
        return false;
    if (!contexto.isEmpty()
        && EVP_DecryptUpdate(c.p, nullptr, &n, bytesDe(contexto), int(contexto.size())) != 1)
        return false;
    int lidos = 0;
    if (!cifrado.isEmpty()) {
        if (EVP_DecryptUpdate(c.p, bytesDe(claro), &n, bytesDe(cifrado), int(cifrado.size())) != 1)
            return false;
        lidos = n;
    }
    // The expected tag must be set before Final, which fails on any mismatch in key, nonce,
    // context or data.
    if (EVP_CIPHER_CTX_ctrl(c.p, EVP_CTRL_GCM_SET_TAG, TAM_TAG, tag.data()) != 1
        || EVP_DecryptFinal_ex(c.p, bytesDe(claro) + lidos, &n) != 1)
        return false;
    claro.truncate(lidos + n);
    return true;
}

// Owner-only, as the key in it, and flushed into the folder above it.
bool criarPastaDaChave(const QString &pasta)
{
    // An existing folder is used as it is, and its permissions are left unchanged.
    if (QFileInfo::exists(pasta))
        return true;
    QString motivo;
    if (!OperacoesFicheiro::criarPastaOuNada(pasta, motivo))
        return false;
    QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QString erroChave(const QString &caminho)
{
    return t(QStringLiteral("erro.segredo_chave_falhou"), {{QStringLiteral("caminho"), caminho}});
}
} // namespace

CofreSegredos::CofreSegredos(const QString &caminhoChave)
    : m_caminhoChave(caminhoChave)
{
}

bool CofreSegredos::protegido(const QString &valor)
{
    return valor.startsWith(PREFIXO);
}

bool CofreSegredos::proteger(const QString &segredo, const QByteArray &contexto, QString &resultado,
                             QString &erro) const
{
    ChaveEmMemoria chave;
    // The key is created only when its file is missing, so an existing key is never replaced.
    if (!QFileInfo::exists(m_caminhoChave) && !criarChave(erro))
        return false;
    if (!lerChave(chave.bytes, erro))
        return false;
    // Each call draws a new random nonce, so protecting the same secret twice gives two different
    // stored values.
    QByteArray nonce(TAM_NONCE, '\0');
    QByteArray cifrado;
    if (RAND_bytes(bytesDe(nonce), TAM_NONCE) != 1
        || !cifrar(chave.bytes, nonce, contexto, segredo.toUtf8(), cifrado)) {
        erro = erroChave(m_caminhoChave);
        return false;
    }
    // Empty secret example: 12 + 0 + 16 = 28 bytes, which base64 turns into 40 characters after
    // the prefix.
    resultado = PREFIXO + QString::fromLatin1((nonce + cifrado).toBase64());
    return true;
}

bool CofreSegredos::revelar(const QString &valor, const QByteArray &contexto, QString &segredo,
                            QString &erro) const
{
    ChaveEmMemoria chave;
    if (!lerChave(chave.bytes, erro))
        return false;
    // A value shorter than 28 decoded bytes cannot hold a nonce and a tag and is rejected together
    // with unprefixed values.
    const QByteArray bruto = QByteArray::fromBase64(valor.mid(PREFIXO.size()).toLatin1());
    QByteArray claro;
    if (!protegido(valor) || bruto.size() < TAM_NONCE + TAM_TAG
        || !decifrar(chave.bytes, bruto.left(TAM_NONCE), contexto, bruto.mid(TAM_NONCE), claro)) {
        erro = t(QStringLiteral("erro.segredo_ilegivel"));
        return false;
    }
    segredo = QString::fromUtf8(claro);
    // The decrypted bytes are wiped once they have been turned into the `QString`.
    OPENSSL_cleanse(claro.data(), size_t(claro.size()));
    return true;
}

bool CofreSegredos::lerChave(QByteArray &chave, QString &erro) const
{
    QFile f(m_caminhoChave);
    if (m_caminhoChave.isEmpty() || !f.open(QIODevice::ReadOnly)) {
        erro = erroChave(m_caminhoChave);
        return false;
    }
    // Reading one byte more than needed makes a longer file come back as 33 bytes, so only a file
    // of exactly 32 bytes is accepted.
    chave = f.read(TAM_CHAVE + 1);
    if (chave.size() != TAM_CHAVE) {
        erro = erroChave(m_caminhoChave);
        return false;
    }
    return true;
}

// The file is made owner-only from its first byte, and never overwritten: a
// second key would orphan every value protected with the first. It is on
// disk, with its folder, before any value is protected with it: a key lost to
// a power cut would leave the stored values unreadable.
bool CofreSegredos::criarChave(QString &erro) const
{
    const QString pasta = QFileInfo(m_caminhoChave).absolutePath();
    if (m_caminhoChave.isEmpty() || !criarPastaDaChave(pasta)) {
        erro = erroChave(m_caminhoChave);
        return false;
    }
    ChaveEmMemoria chave;
    chave.bytes = QByteArray(TAM_CHAVE, '\0');
    QFile f(m_caminhoChave);
    if (RAND_bytes(bytesDe(chave.bytes), TAM_CHAVE) != 1) {
        erro = erroChave(m_caminhoChave);
        return false;
    }
    // `NewOnly` fails if the file exists, so two starts racing never both write a key.
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
        // Another start made it first: that key is the one to use.
        if (QFileInfo::exists(m_caminhoChave))
            return true;
        erro = erroChave(m_caminhoChave);
        return false;
    }
    // On a failed write or sync the partial file is removed, so the next call creates a fresh key
    // instead of reading a short one.
    const bool escrita = f.write(chave.bytes) == TAM_CHAVE && f.flush();
    f.close();
    QString motivo;
    if (!escrita || !OperacoesFicheiro::atuais().sincronizarFicheiro(m_caminhoChave, motivo)
        || !OperacoesFicheiro::atuais().sincronizarPasta(pasta, motivo)) {
        QFile::remove(m_caminhoChave);
        erro = erroChave(m_caminhoChave);
        return false;
    }
    return true;
}
