// The core fonts' width table, checked glyph by glyph against an independent set of metrics:
// the AFM files of the URW base 35 fonts (Debian's fonts-urw-base35), drawn to the same
// widths as the fonts they stand in for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "metricas_fontes.hpp"

namespace talvora {
namespace {

namespace fs = std::filesystem;

const fs::path PASTA_URW = "/usr/share/fonts/type1/urw-base35";

// The glyph WinAnsiEncoding gives each byte from 0x20, "-" where it gives none.
std::vector<std::string> nomes_winansi() {
    const char* nomes =
        "space exclam quotedbl numbersign dollar percent ampersand quotesingle parenleft parenright asterisk plus "
        "comma hyphen period slash zero one two three four five six seven eight nine colon semicolon less equal "
        "greater question at A B C D E F G H I J K L M N O P Q R S T U V W X Y Z bracketleft backslash "
        "bracketright asciicircum underscore grave a b c d e f g h i j k l m n o p q r s t u v w x y z braceleft "
        "bar braceright asciitilde - "
        "Euro - quotesinglbase florin quotedblbase ellipsis dagger daggerdbl circumflex perthousand Scaron "
        "guilsinglleft OE - Zcaron - - quoteleft quoteright quotedblleft quotedblright bullet endash emdash tilde "
        "trademark scaron guilsinglright oe - zcaron Ydieresis "
        "space exclamdown cent sterling currency yen brokenbar section dieresis copyright ordfeminine guillemotleft "
        "logicalnot hyphen registered macron degree plusminus twosuperior threesuperior acute mu paragraph "
        "periodcentered cedilla onesuperior ordmasculine guillemotright onequarter onehalf threequarters "
        "questiondown Agrave Aacute Acircumflex Atilde Adieresis Aring AE Ccedilla Egrave Eacute Ecircumflex "
        "Edieresis Igrave Iacute Icircumflex Idieresis Eth Ntilde Ograve Oacute Ocircumflex Otilde Odieresis "
        "multiply Oslash Ugrave Uacute Ucircumflex Udieresis Yacute Thorn germandbls agrave aacute acircumflex "
        "atilde adieresis aring ae ccedilla egrave eacute ecircumflex edieresis igrave iacute icircumflex idieresis "
        "eth ntilde ograve oacute ocircumflex otilde odieresis divide oslash ugrave uacute ucircumflex udieresis "
        "yacute thorn ydieresis";
    std::vector<std::string> v(0x20, "-");
    std::istringstream in(nomes);
    for (std::string n; in >> n;) v.push_back(n);
    return v;
}

// Glyph name -> WX of every "C ..." line of an AFM file.
std::map<std::string, int> larguras_afm(const fs::path& arquivo) {
    std::ifstream in(arquivo);
    std::map<std::string, int> larguras;
    for (std::string linha; std::getline(in, linha);) {
        if (linha.rfind("C ", 0) != 0) continue;
        std::string nome;
        int wx = -1;
        std::istringstream campos(linha);
        for (std::string campo; std::getline(campos, campo, ';');) {
            std::istringstream c(campo);
            std::string chave;
            c >> chave;
            if (chave == "WX") c >> wx;
            if (chave == "N") c >> nome;
        }
        larguras[nome] = wx;
    }
    return larguras;
}

TEST(MetricasFontes, IguaisAsDasFontesUrwDeMesmaMetrica) {
    const std::vector<std::string> nomes = nomes_winansi();
    ASSERT_EQ(nomes.size(), 256u);
    const struct {
        Fonte fonte;
        const char* urw;
    } fontes[] = {
        {Fonte::Helvetica, "NimbusSans-Regular"},   {Fonte::HelveticaBold, "NimbusSans-Bold"},
        {Fonte::TimesRoman, "NimbusRoman-Regular"}, {Fonte::TimesBold, "NimbusRoman-Bold"},
        {Fonte::Courier, "NimbusMonoPS-Regular"},   {Fonte::CourierBold, "NimbusMonoPS-Bold"},
    };
    for (const auto& f : fontes) {
        const fs::path afm = PASTA_URW / (std::string(f.urw) + ".afm");
        const auto urw = larguras_afm(afm);
        ASSERT_FALSE(urw.empty()) << "sem métricas em " << afm << " (pacote fonts-urw-base35)";
        for (int b = 0; b < 256; ++b) {
            const std::string& nome = nomes[static_cast<std::size_t>(b)];
            const int esperada = nome == "-" ? 0 : urw.count(nome) ? urw.at(nome) : -1;
            EXPECT_EQ(largura_glifo(f.fonte, static_cast<unsigned char>(b)), esperada)
                << NOMES_FONTES[static_cast<std::size_t>(f.fonte)] << ", byte " << b << " (" << nome << ")";
        }
    }
}

}  // namespace
}  // namespace talvora
