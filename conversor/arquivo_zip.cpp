// ZIP archives through libzip, read-only. libzip reports failures as codes; they become
// ErroZip here, in Portuguese, and no exception crosses libzip's frames.
#include "arquivo_zip.hpp"

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <mutex>

#include "arquivos.hpp"
#include "caminhos.hpp"
#include "formatting.hpp"
#include "plataforma.hpp"
#include "text_utils.hpp"

namespace talvora {

namespace {

struct _Fechar {
    void operator()(zip_t* arquivo) const { zip_discard(arquivo); }
    void operator()(zip_file_t* membro) const { zip_fclose(membro); }
};
using _Zip = std::unique_ptr<zip_t, _Fechar>;
using _Membro = std::unique_ptr<zip_file_t, _Fechar>;

bool _termina_com(std::string_view nome, std::string_view sufixo, bool ignorar_caixa) {
    if (nome.size() <= sufixo.size()) return false;
    const std::string_view fim = nome.substr(nome.size() - sufixo.size());
    return ignorar_caixa ? igual_sem_caixa_ascii(fim, sufixo) : fim == sufixo;
}

std::string _aspas(const std::string& texto) { return "'" + texto + "'"; }

std::string _do_membro(const std::string& caminho, const MembroZip& membro) {
    return _aspas(membro.nome) + " em " + _aspas(caminho);
}

// Opens the archive and counts its members, every one (folders and other files too: each
// costs the directory libzip reads). Throws ErroZip past ZIP_MEMBROS_MAXIMO.
_Zip _abrir(const std::string& caminho) {
    // A folder or a device under the name is refused by the same rules as an XML file.
    if (existe_pasta(caminho)) throw ErroZip(_aspas(caminho) + " é uma pasta, não um arquivo ZIP");
    int codigo = ZIP_ER_OK;
    zip_t* arquivo = zip_open(caminho.c_str(), ZIP_RDONLY, &codigo);
    if (!arquivo) throw ErroZip(_aspas(caminho) + " " + motivo_erro_zip(codigo));
    _Zip aberto(arquivo);
    const zip_int64_t membros = zip_get_num_entries(arquivo, 0);
    if (membros > 0 && static_cast<std::uint64_t>(membros) > ZIP_MEMBROS_MAXIMO)
        throw ErroZip(_aspas(caminho) + " tem " + fmt_inteiro(static_cast<std::uint64_t>(membros)) +
                      " itens, mais que o limite de " + fmt_inteiro(ZIP_MEMBROS_MAXIMO) +
                      " de um arquivo ZIP; divida-o em arquivos menores");
    return aberto;
}

// The code page of the Windows that wrote a name without UTF-8 in Brazil (and Portugal):
// CP850, from 0x80 to 0xFF. Below 0x80 it is ASCII.
constexpr char16_t CP850[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,
};

// A member's name as UTF-8, from the bytes libzip has for it unconverted (ZIP_FL_ENC_RAW):
// the name as stored, or, when the member carries an Info-ZIP Unicode path (extra field
// 0x7075) that matches the stored name, that UTF-8 path in its place; libzip refuses the
// whole archive when a name marked UTF-8 (bit 11) is not. Valid UTF-8 is taken as it is,
// marked or not (some programs write UTF-8 and never set the mark). Anything else was
// written in the OEM code page of the Windows that made the archive, CP850 in Brazil:
// libzip's own guess, CP437, would turn "São.xml" into "S╞o.xml".
std::string _nome_utf8(std::string_view bruto) {
    if (utf8_valido(bruto)) return std::string(bruto);
    std::string nome;
    nome.reserve(bruto.size() * 2);
    for (const char c : bruto) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            nome += c;
        } else {
            anexar_utf8(nome, CP850[byte - 0x80]);
        }
    }
    return nome;
}

// True when the name of a member (folders inside the archive included) names a ZIP archive.
bool _membro_zip(std::string_view nome) {
    const std::size_t barra = nome.find_last_of("/\\");
    const std::string_view ultimo = nome.substr(barra == std::string_view::npos ? 0 : barra + 1);
    return !ultimo.empty() && ultimo.front() != '.' && _termina_com(ultimo, ".zip", true);
}

// Thousands grouped with '.', as Brazilians write them.
std::string _vezes(std::uint64_t n) { return fmt_inteiro(n); }

// What a reader keeps open once read: the archives most recently read, at most this many and
// with this many members in all. The threads of a batch read members of two or three
// archives at a time, so none is opened twice, while the files and directories held stay few.
constexpr std::size_t ZIPS_ABERTOS = 8;
constexpr std::uint64_t MEMBROS_ABERTOS = 2 * ZIP_MEMBROS_MAXIMO;

}  // namespace

std::string motivo_erro_zip(int codigo) {
    switch (codigo) {
        case ZIP_ER_NOZIP:
            return "não é um arquivo ZIP, ou está incompleto (o diretório do fim do arquivo não foi encontrado)";
        case ZIP_ER_INCONS:
        case ZIP_ER_EOF:
            return "está corrompido ou incompleto";
        case ZIP_ER_INVAL:
            return "está corrompido ou incompleto (um membro aponta para fora do arquivo)";
        case ZIP_ER_CRC:
            return "está corrompido (o conteúdo não confere com a soma de verificação)";
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return "está corrompido (dados compactados inválidos)";
        case ZIP_ER_MULTIDISK:
            return "é parte de um ZIP dividido em vários volumes, o que não é suportado";
        case ZIP_ER_COMPNOTSUPP:
            return "usa um método de compressão não suportado";
        case ZIP_ER_OPNOTSUPP:
            return "usa um recurso do formato ZIP que não é suportado";
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return "está protegido por senha; extraia-o com a senha e selecione os XML";
        case ZIP_ER_MEMORY:
            return "memória insuficiente para lê-lo";
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_TELL:
        case ZIP_ER_NOENT:
            return "não foi possível abrir ou ler o arquivo";
        case ZIP_ER_CHANGED:
        case ZIP_ER_DELETED:
            return "mudou durante a leitura; selecione-o de novo";
        case ZIP_ER_INUSE:
            return "está em uso por outra leitura; tente de novo";
        case ZIP_ER_CANCELLED:
            return "teve a leitura cancelada";
#ifdef ZIP_ER_DATA_LENGTH
        case ZIP_ER_DATA_LENGTH:
            return "está corrompido (um membro não tem o tamanho que declara)";
#endif
#ifdef ZIP_ER_TRUNCATED_ZIP
        case ZIP_ER_TRUNCATED_ZIP:
            return "está incompleto (o arquivo foi cortado)";
#endif
            // Only writing gives these (and INTERNAL, OK never should); an archive is only read here.
#ifdef ZIP_ER_NOT_ALLOWED
        case ZIP_ER_NOT_ALLOWED:
#endif
        case ZIP_ER_RENAME:
        case ZIP_ER_CLOSE:
        case ZIP_ER_WRITE:
        case ZIP_ER_ZIPCLOSED:
        case ZIP_ER_EXISTS:
        case ZIP_ER_TMPOPEN:
        case ZIP_ER_REMOVE:
        case ZIP_ER_RDONLY:
        case ZIP_ER_INTERNAL:
        case ZIP_ER_OK:
            return "não foi possível lê-lo (falha interna da biblioteca ZIP)";
        default:
            break;
    }
    // Codes of later versions of libzip than the one built against.
    char numero[16];
    const auto fim = std::to_chars(numero, numero + sizeof numero, codigo).ptr;
    return "não foi possível lê-lo (erro " + std::string(numero, fim) + " da biblioteca ZIP)";
}

bool nome_zip(const std::string& nome) {
    return !nome.empty() && nome.front() != '.' && _termina_com(nome, ".zip", plataforma::NOMES_IGNORAM_CAIXA);
}

bool membro_xml(const std::string& nome) {
    const std::size_t barra = nome.find_last_of("/\\");
    const std::string_view ultimo = std::string_view(nome).substr(barra == std::string::npos ? 0 : barra + 1);
    return !ultimo.empty() && ultimo.front() != '.' && _termina_com(ultimo, ".xml", true);
}

std::vector<MembroZip> listar_xmls_zip(const std::string& caminho) {
    const _Zip arquivo = _abrir(caminho);
    const zip_int64_t quantos = zip_get_num_entries(arquivo.get(), 0);
    std::vector<MembroZip> membros;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < quantos; ++i) {
        zip_stat_t estado;
        zip_stat_init(&estado);
        if (zip_stat_index(arquivo.get(), static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &estado) != 0)
            throw ErroZip(_aspas(caminho) + " " + motivo_erro_zip(zip_error_code_zip(zip_get_error(arquivo.get()))));
        if (!(estado.valid & ZIP_STAT_NAME)) continue;
        std::string nome = _nome_utf8(estado.name);
        if (_membro_zip(nome)) {
            membros.push_back(MembroZip{std::move(nome), static_cast<std::uint64_t>(i), 0, true});
            continue;
        }
        if (!membro_xml(nome)) continue;
        const std::uint64_t tamanho = estado.valid & ZIP_STAT_SIZE ? estado.size : 0;
        total += std::min(tamanho, ZIP_TOTAL_MAXIMO + 1);  // cannot wrap
        if (total > ZIP_TOTAL_MAXIMO)
            throw ErroZip(_aspas(caminho) + " tem mais de " + fmt_megabytes(ZIP_TOTAL_MAXIMO) +
                          " de XML descompactado, o limite de um arquivo ZIP");
        membros.push_back(MembroZip{std::move(nome), static_cast<std::uint64_t>(i), tamanho});
    }
    return membros;
}

struct LeitorZip::_Aberto {
    explicit _Aberto(std::string nome) : caminho(std::move(nome)) {}
    const std::string caminho;
    std::mutex leitura;                     // libzip's handle serves one reader at a time
    _Zip arquivo;                           // opened by the first reader, under `leitura`
    std::atomic<std::uint64_t> membros{0};  // its directory's size, once open
};

LeitorZip::LeitorZip() = default;
LeitorZip::~LeitorZip() = default;

std::shared_ptr<LeitorZip::_Aberto> LeitorZip::_tomar(const std::string& caminho) {
    std::lock_guard trava(_mutex);
    const auto achado =
        std::find_if(_abertos.begin(), _abertos.end(), [&](const auto& a) { return a->caminho == caminho; });
    std::shared_ptr<_Aberto> aberto = achado != _abertos.end() ? *achado : std::make_shared<_Aberto>(caminho);
    if (achado != _abertos.end()) _abertos.erase(achado);
    _abertos.push_back(aberto);  // the most recently read last
    // Closes the least recently read archives that no thread is reading (only this list
    // holds them) while too many, or too large a directory in all, are open.
    std::uint64_t membros = 0;
    for (const auto& a : _abertos) membros += a->membros.load();
    for (auto it = _abertos.begin();
         it + 1 < _abertos.end() && (_abertos.size() > ZIPS_ABERTOS || membros > MEMBROS_ABERTOS);) {
        if (it->use_count() > 1) {
            ++it;
            continue;
        }
        membros -= (*it)->membros.load();
        it = _abertos.erase(it);
    }
    return aberto;
}

void LeitorZip::_esquecer(const std::shared_ptr<_Aberto>& aberto) {
    std::lock_guard trava(_mutex);
    const auto achado = std::find(_abertos.begin(), _abertos.end(), aberto);
    if (achado != _abertos.end()) _abertos.erase(achado);
}

std::string LeitorZip::ler(const std::string& caminho, const MembroZip& membro, std::uint64_t limite) {
    const auto falha = [&](const std::string& motivo) { return ErroZip(_do_membro(caminho, membro) + " " + motivo); };
    if (membro.aninhado)
        throw falha(
            "é um arquivo ZIP dentro de outro, e arquivos ZIP dentro de um ZIP não são lidos; "
            "extraia-o e selecione-o");
    const std::shared_ptr<_Aberto> origem = _tomar(caminho);
    std::lock_guard leitura(origem->leitura);
    if (!origem->arquivo) {
        try {
            origem->arquivo = _abrir(caminho);
        } catch (...) {
            _esquecer(origem);  // the next member tries again, and tells its own failure
            throw;
        }
        origem->membros =
            static_cast<std::uint64_t>(std::max<zip_int64_t>(0, zip_get_num_entries(origem->arquivo.get(), 0)));
    }
    zip_t* arquivo = origem->arquivo.get();

    zip_stat_t estado;
    zip_stat_init(&estado);
    if (zip_stat_index(arquivo, membro.indice, ZIP_FL_ENC_RAW, &estado) != 0 || !(estado.valid & ZIP_STAT_NAME) ||
        membro.nome != _nome_utf8(estado.name))
        throw falha("não está mais no arquivo ZIP: ele mudou depois de selecionado; selecione-o de novo");
    if ((estado.valid & ZIP_STAT_ENCRYPTION_METHOD) && estado.encryption_method != ZIP_EM_NONE)
        throw falha(motivo_erro_zip(ZIP_ER_NOPASSWD));
    if ((estado.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(estado.comp_method, 0))
        throw falha(motivo_erro_zip(ZIP_ER_COMPNOTSUPP));
    const std::uint64_t tamanho = estado.valid & ZIP_STAT_SIZE ? estado.size : 0;
    if (tamanho > limite) {
        const TamanhosComparados textos = fmt_megabytes_comparados(tamanho, limite);
        throw falha("tem " + textos.tamanho + " descompactado, mais que o limite de " + textos.limite);
    }
    const std::uint64_t compactado = estado.valid & ZIP_STAT_COMP_SIZE ? estado.comp_size : 0;
    if (tamanho > 0 && (compactado == 0 || tamanho / compactado >= ZIP_RAZAO_MAXIMA))
        throw falha("se expande " + (compactado ? _vezes(tamanho / compactado) + " vezes" : std::string("sem limite")) +
                    " ao ser descompactado, muito mais que um XML real (até " + _vezes(ZIP_RAZAO_MAXIMA) +
                    " vezes): parece um arquivo malicioso (bomba ZIP)");

    const _Membro aberto(zip_fopen_index(arquivo, membro.indice, 0));
    if (!aberto) throw falha(motivo_erro_zip(zip_error_code_zip(zip_get_error(arquivo))));
    // One byte beyond the declared size tells a header that understates its member: what is
    // read never exceeds what the checks above allowed.
    std::string bytes(static_cast<std::size_t>(tamanho) + 1, '\0');
    std::size_t lidos = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(aberto.get(), bytes.data() + lidos, bytes.size() - lidos);
        if (n < 0) throw falha(motivo_erro_zip(zip_error_code_zip(zip_file_get_error(aberto.get()))));
        if (n == 0) break;
        lidos += static_cast<std::size_t>(n);
        if (lidos == bytes.size())
            throw falha("tem mais dados do que o tamanho que declara: o arquivo ZIP está corrompido ou foi adulterado");
    }
    if (lidos != tamanho)
        throw falha("tem menos dados do que o tamanho que declara: o arquivo ZIP está corrompido ou incompleto");
    bytes.resize(lidos);
    return bytes;
}

}  // namespace talvora
