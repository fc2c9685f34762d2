// The update check's offline steps: the version file's decoding on arbitrary bytes, the
// version as the banner shows it, and version texts turned into sequences and compared. The input holds one or two version
// texts cut at SEPARADOR_CAMPOS; the whole input is also read as a version file.
#include <algorithm>
#include <charconv>
#include <string>

#include <nlohmann/json.hpp>

#include "campos_fuzz.hpp"
#include "exigir.hpp"
#include "text_utils.hpp"
#include "update_check_interno.hpp"

namespace {

using talvora::fuzz::exigir;

bool _peca_canonica(const std::string& p) {
    std::string_view d = p;
    if (d == "0") return true;
    if (d.starts_with('-')) d.remove_prefix(1);
    return talvora::so_digitos(d) && d.front() != '0';
}

std::vector<std::string> _tupla_conferida(std::string_view v) {
    const auto tupla = talvora::_versao_tupla(v);
    const std::string_view aparado = talvora::aparar(v);
    exigir(tupla.size() == static_cast<std::size_t>(std::count(aparado.begin(), aparado.end(), '.')) + 1,
           "uma peça por ponto, mais uma");
    for (const auto& p : tupla) exigir(_peca_canonica(p), "peça canônica");
    exigir(talvora::_comparar_versoes(tupla, tupla) == 0, "igual a si mesma");
    return tupla;
}

void _conferir_arquivo(std::string_view corpo) {
    std::optional<talvora::InfoAtualizacao> info;
    try {
        info = talvora::_ler_arquivo_versao(corpo);
    } catch (const std::exception&) {
        return;  // the check turns any failure into "no update"
    }
    if (!info) return;
    exigir(info->arquivo == corpo, "o arquivo inteiro");
    const auto objeto = nlohmann::json::parse(info->arquivo);
    exigir(objeto.is_object(), "o arquivo é um objeto");
    const auto versao = objeto.find("versao");
    const auto url = objeto.find("url");
    exigir(info->url == (url != objeto.end() && url->is_string() ? url->get<std::string>() : ""), "url do arquivo");
    if (versao != objeto.end() && versao->is_number_float()) {
        // Plain decimal that reads back as the same value: the shortest digits with a point,
        // or the digits of an integer too long for 64 bits.
        const std::string& texto = info->versao;
        double lido = 0;
        const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), lido);
        exigir(texto.find_first_of("eE") == std::string::npos, "número sem expoente");
        exigir(erro == std::errc{} && fim == texto.data() + texto.size() && lido == versao->get<double>(),
               "número lido de volta");
    }
    _tupla_conferida(info->versao);

    // The banner's text: one short line of valid UTF-8 without controls or separators.
    const std::string exibida = talvora::versao_para_exibir(info->versao);
    exigir(talvora::utf8_valido(exibida), "versão exibida em UTF-8");
    exigir(talvora::contar_codepoints(exibida) <= talvora::CARACTERES_VERSAO_EXIBIDA, "versão exibida curta");
    for (std::size_t pos = 0; pos < exibida.size();) {
        const char32_t c = talvora::ler_codepoint(exibida, pos);
        exigir(c >= 0x20 && c != 0x7F && c != 0x2028 && c != 0x2029 && !(c >= 0x80 && c <= 0x9F),
               "versão exibida sem controles nem quebras");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t tamanho) {
    const std::string_view entrada = talvora::fuzz::como_texto(dados, tamanho);
    _conferir_arquivo(entrada);

    const std::size_t corte = entrada.find(talvora::fuzz::SEPARADOR_CAMPOS);
    const auto a = _tupla_conferida(entrada.substr(0, corte));
    const auto b = _tupla_conferida(corte == std::string_view::npos ? std::string_view() : entrada.substr(corte + 1));
    exigir(talvora::_comparar_versoes(a, b) == (0 <=> talvora::_comparar_versoes(b, a)), "comparação antissimétrica");
    return 0;
}
