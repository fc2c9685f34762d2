#include "support/arquivos_zip.hpp"

#include <zip.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

namespace talvora::teste {

namespace {

[[noreturn]] void _falhar(const std::string& o_que, zip_error_t* erro) {
    throw std::runtime_error(o_que + ": " + zip_error_strerror(erro));
}

void _escrever_u32(std::string& bytes, std::size_t pos, std::uint32_t valor) {
    for (int i = 0; i < 4; ++i) bytes[pos + static_cast<std::size_t>(i)] = static_cast<char>((valor >> (8 * i)) & 0xFF);
}

std::uint16_t _ler_u16(const std::string& bytes, std::size_t pos) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[pos]) |
                                      (static_cast<unsigned char>(bytes[pos + 1]) << 8));
}

void _u16(std::string& bytes, std::uint64_t valor) {
    for (int i = 0; i < 2; ++i) bytes += static_cast<char>((valor >> (8 * i)) & 0xFF);
}
void _u32(std::string& bytes, std::uint64_t valor) {
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((valor >> (8 * i)) & 0xFF);
}
void _u64(std::string& bytes, std::uint64_t valor) {
    for (int i = 0; i < 8; ++i) bytes += static_cast<char>((valor >> (8 * i)) & 0xFF);
}

std::uint32_t _crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

}  // namespace

std::string extra_nome_unicode(const std::string& nome, const std::string& utf8) {
    std::string extra;
    _u16(extra, 0x7075);
    _u16(extra, 5 + utf8.size());
    extra += '\x01';
    _u32(extra, _crc32(nome));
    return extra + utf8;
}

void criar_zip_bruto(const std::filesystem::path& destino, const std::vector<MembroBruto>& membros) {
    std::string arquivo, central;
    for (const MembroBruto& m : membros) {
        const std::uint64_t deslocamento = arquivo.size();
        const std::uint32_t crc = _crc32(m.conteudo);
        const std::uint16_t flags = m.flag_utf8 ? 0x0800 : 0;
        // Local header: signature, version needed, flags, stored, time, date, CRC, sizes, lengths.
        _u32(arquivo, 0x04034b50);
        _u16(arquivo, 20);
        _u16(arquivo, flags);
        _u16(arquivo, 0);
        _u16(arquivo, 0);
        _u16(arquivo, 0x21);
        _u32(arquivo, crc);
        _u32(arquivo, m.conteudo.size());
        _u32(arquivo, m.conteudo.size());
        _u16(arquivo, m.nome.size());
        _u16(arquivo, 0);
        arquivo += m.nome + m.conteudo;
        // Central header: the same, the version made by (MS-DOS), comment, disk, attributes, offset.
        _u32(central, 0x02014b50);
        _u16(central, 20);
        _u16(central, 20);
        _u16(central, flags);
        _u16(central, 0);
        _u16(central, 0);
        _u16(central, 0x21);
        _u32(central, crc);
        _u32(central, m.conteudo.size());
        _u32(central, m.conteudo.size());
        _u16(central, m.nome.size());
        _u16(central, m.extra.size());
        _u16(central, 0);
        _u16(central, 0);
        _u16(central, 0);
        _u32(central, 0);
        _u32(central, deslocamento);
        central += m.nome + m.extra;
    }
    const std::uint64_t inicio = arquivo.size(), n = membros.size();
    arquivo += central;
    const bool zip64 = n > 0xFFFF;
    if (zip64) {
        const std::uint64_t eocd64 = arquivo.size();
        _u32(arquivo, 0x06064b50);
        _u64(arquivo, 44);
        _u16(arquivo, 45);
        _u16(arquivo, 45);
        _u32(arquivo, 0);
        _u32(arquivo, 0);
        _u64(arquivo, n);
        _u64(arquivo, n);
        _u64(arquivo, central.size());
        _u64(arquivo, inicio);
        _u32(arquivo, 0x07064b50);
        _u32(arquivo, 0);
        _u64(arquivo, eocd64);
        _u32(arquivo, 1);
    }
    _u32(arquivo, 0x06054b50);
    _u16(arquivo, 0);
    _u16(arquivo, 0);
    _u16(arquivo, zip64 ? 0xFFFF : n);
    _u16(arquivo, zip64 ? 0xFFFF : n);
    _u32(arquivo, central.size());
    _u32(arquivo, inicio);
    _u16(arquivo, 0);
    std::ofstream saida(destino, std::ios::binary);
    saida.write(arquivo.data(), static_cast<std::streamsize>(arquivo.size()));
    if (!saida.flush()) throw std::runtime_error("não foi possível gravar " + destino.string());
}

void criar_zip(const std::filesystem::path& destino, const std::vector<MembroTeste>& membros) {
    int codigo = 0;
    zip_t* arquivo = zip_open(destino.string().c_str(), ZIP_CREATE | ZIP_TRUNCATE, &codigo);
    if (!arquivo) {
        zip_error_t erro;
        zip_error_init_with_code(&erro, codigo);
        _falhar(destino.string(), &erro);
    }
    for (const MembroTeste& m : membros) {
        zip_source_t* fonte = zip_source_buffer(arquivo, m.conteudo.data(), m.conteudo.size(), 0);
        const zip_int64_t indice =
            fonte ? zip_file_add(arquivo, m.nome.c_str(), fonte, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (indice < 0) {
            if (fonte) zip_source_free(fonte);
            _falhar(m.nome, zip_get_error(arquivo));
        }
        const auto i = static_cast<zip_uint64_t>(indice);
        if (zip_set_file_compression(arquivo, i, ZIP_CM_DEFLATE, 9) != 0 ||
            (m.cifrado && zip_file_set_encryption(arquivo, i, ZIP_EM_TRAD_PKWARE, "senha") != 0))
            _falhar(m.nome, zip_get_error(arquivo));
    }
    // The buffers must live until here: libzip reads them when it writes the archive.
    if (zip_close(arquivo) != 0) {
        const std::string o_que = destino.string();
        zip_error_t* erro = zip_get_error(arquivo);
        zip_discard(arquivo);
        _falhar(o_que, erro);
    }
}

void declarar_tamanho(const std::filesystem::path& arquivo, const std::string& nome, std::uint32_t tamanho) {
    std::string bytes;
    {
        std::ifstream entrada(arquivo, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(entrada), {});
    }
    // Local header: signature, then the uncompressed size at 22 and the name's length at 26,
    // the name at 30. Central header: the size at 24, the name's length at 28, the name at 46.
    struct Cabecalho {
        const char* assinatura;
        std::size_t tamanho, comprimento, nome;
    };
    int achados = 0;
    for (const Cabecalho c : {Cabecalho{"PK\x03\x04", 22, 26, 30}, Cabecalho{"PK\x01\x02", 24, 28, 46}}) {
        for (std::size_t pos = bytes.find(c.assinatura, 0, 4); pos != std::string::npos;
             pos = bytes.find(c.assinatura, pos + 4, 4)) {
            if (pos + c.nome > bytes.size()) break;
            const std::size_t comprimento = _ler_u16(bytes, pos + c.comprimento);
            if (bytes.compare(pos + c.nome, comprimento, nome) != 0 || comprimento != nome.size()) continue;
            _escrever_u32(bytes, pos + c.tamanho, tamanho);
            ++achados;
        }
    }
    if (achados == 0) throw std::runtime_error("nenhum cabeçalho de '" + nome + "' em " + arquivo.string());
    std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
    saida.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace talvora::teste
