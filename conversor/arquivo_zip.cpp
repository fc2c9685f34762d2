// ZIP archives through libzip, read-only. libzip reports failures as codes; they become
// ErroZip here, in Portuguese, and no exception crosses libzip's frames.
#include "arquivo_zip.hpp"

#include <zip.h>

#include <algorithm>
#include <charconv>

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

// What went wrong, as the user reads it after the name of the archive or member.
std::string _motivo(int codigo) {
    switch (codigo) {
        case ZIP_ER_NOZIP:
            return "não é um arquivo ZIP, ou está incompleto (o diretório do fim do arquivo não foi encontrado)";
        case ZIP_ER_INCONS:
        case ZIP_ER_EOF:
            return "está corrompido ou incompleto";
        case ZIP_ER_CRC:
            return "está corrompido (o conteúdo não confere com a soma de verificação)";
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return "está corrompido (dados compactados inválidos)";
        case ZIP_ER_MULTIDISK:
            return "é parte de um ZIP dividido em vários volumes, o que não é suportado";
        case ZIP_ER_COMPNOTSUPP:
            return "usa um método de compressão não suportado";
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return "está protegido por senha; extraia-o com a senha e selecione os XML";
        case ZIP_ER_MEMORY:
            return "memória insuficiente para lê-lo";
        case ZIP_ER_OPEN:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
        case ZIP_ER_NOENT:
            return "não foi possível abrir ou ler o arquivo";
        default: {
            char numero[16];
            const auto fim = std::to_chars(numero, numero + sizeof numero, codigo).ptr;
            return "não foi possível lê-lo (erro " + std::string(numero, fim) + " da biblioteca ZIP)";
        }
    }
}

_Zip _abrir(const std::string& caminho) {
    // A folder or a device under the name is refused by the same rules as an XML file.
    if (existe_pasta(caminho)) throw ErroZip(_aspas(caminho) + " é uma pasta, não um arquivo ZIP");
    int codigo = ZIP_ER_OK;
    zip_t* arquivo = zip_open(caminho.c_str(), ZIP_RDONLY, &codigo);
    if (!arquivo) throw ErroZip(_aspas(caminho) + " " + _motivo(codigo));
    return _Zip(arquivo);
}

// Thousands grouped with '.', as Brazilians write them.
std::string _vezes(std::uint64_t n) { return fmt_inteiro(n); }

}  // namespace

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
        if (zip_stat_index(arquivo.get(), static_cast<zip_uint64_t>(i), 0, &estado) != 0)
            throw ErroZip(_aspas(caminho) + " " + _motivo(zip_error_code_zip(zip_get_error(arquivo.get()))));
        if (!(estado.valid & ZIP_STAT_NAME) || !membro_xml(estado.name)) continue;
        const std::uint64_t tamanho = estado.valid & ZIP_STAT_SIZE ? estado.size : 0;
        total += std::min(tamanho, ZIP_TOTAL_MAXIMO + 1);  // cannot wrap
        if (total > ZIP_TOTAL_MAXIMO)
            throw ErroZip(_aspas(caminho) + " tem mais de " + fmt_megabytes(ZIP_TOTAL_MAXIMO) +
                          " de XML descompactado, o limite de um arquivo ZIP");
        membros.push_back(MembroZip{estado.name, static_cast<std::uint64_t>(i), tamanho});
    }
    return membros;
}

struct LeitorZip::_Aberto {
    std::string caminho;
    _Zip arquivo;
};

LeitorZip::LeitorZip() = default;
LeitorZip::~LeitorZip() = default;

std::string LeitorZip::ler(const std::string& caminho, const MembroZip& membro, std::uint64_t limite) {
    if (!_aberto || _aberto->caminho != caminho) {
        _aberto.reset();
        _aberto = std::make_unique<_Aberto>(_Aberto{caminho, _abrir(caminho)});
    }
    zip_t* arquivo = _aberto->arquivo.get();
    const auto falha = [&](const std::string& motivo) { return ErroZip(_do_membro(caminho, membro) + " " + motivo); };

    zip_stat_t estado;
    zip_stat_init(&estado);
    if (zip_stat_index(arquivo, membro.indice, 0, &estado) != 0 || !(estado.valid & ZIP_STAT_NAME) ||
        membro.nome != estado.name)
        throw falha("não está mais no arquivo ZIP: ele mudou depois de selecionado; selecione-o de novo");
    if ((estado.valid & ZIP_STAT_ENCRYPTION_METHOD) && estado.encryption_method != ZIP_EM_NONE)
        throw falha(_motivo(ZIP_ER_NOPASSWD));
    if ((estado.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(estado.comp_method, 0))
        throw falha(_motivo(ZIP_ER_COMPNOTSUPP));
    const std::uint64_t tamanho = estado.valid & ZIP_STAT_SIZE ? estado.size : 0;
    if (tamanho > limite)
        throw falha("tem " + fmt_megabytes(tamanho) + " descompactado, mais que o limite de " + fmt_megabytes(limite));
    const std::uint64_t compactado = estado.valid & ZIP_STAT_COMP_SIZE ? estado.comp_size : 0;
    if (tamanho > 0 && (compactado == 0 || tamanho / compactado >= ZIP_RAZAO_MAXIMA))
        throw falha("se expande " + (compactado ? _vezes(tamanho / compactado) + " vezes" : std::string("sem limite")) +
                    " ao ser descompactado, muito mais que um XML real (até " + _vezes(ZIP_RAZAO_MAXIMA) +
                    " vezes): parece um arquivo malicioso (bomba ZIP)");

    const _Membro aberto(zip_fopen_index(arquivo, membro.indice, 0));
    if (!aberto) throw falha(_motivo(zip_error_code_zip(zip_get_error(arquivo))));
    // One byte beyond the declared size tells a header that understates its member: what is
    // read never exceeds what the checks above allowed.
    std::string bytes(static_cast<std::size_t>(tamanho) + 1, '\0');
    std::size_t lidos = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(aberto.get(), bytes.data() + lidos, bytes.size() - lidos);
        if (n < 0) throw falha(_motivo(zip_error_code_zip(zip_file_get_error(aberto.get()))));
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
