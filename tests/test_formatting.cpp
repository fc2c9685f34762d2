// The formatters of both renderers: amounts, quantities and prices from their decimal
// text, dates, CPF/CNPJ, CEP and the access key. Tables of cases; each row is what a user
// reads on paper, the DANFCE's and the DANFE's alike.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <limits>
#include <locale>
#include <stdexcept>
#include <string>

#include "erro.hpp"
#include "formatting.hpp"
#include "support/pasta_temporaria.hpp"
#include "support/processos.hpp"
#include "text_utils.hpp"

using namespace talvora;

namespace {

// The message of the XmlInvalido that `chamada` throws.
std::string mensagem_de_erro(const std::function<void()>& chamada) {
    try {
        chamada();
    } catch (const XmlInvalido& e) {
        return e.what();
    }
    ADD_FAILURE() << "nenhum XmlInvalido lançado";
    return {};
}

// One decimal text through the formatters both documents print numbers with: amounts
// (fmt_money), the receipt's quantities (fmt_qtd) and unit prices (fmt_unitario).
struct CasoDecimal {
    std::string texto;
    std::string money, qtd, unitario;
};

const CasoDecimal CASOS_DECIMAL[] = {
    {"1234.5", "1.234,50", "1.234,5000", "1.234,50"},
    {"0.1", "0,10", "0,1000", "0,10"},
    {"1000000", "1.000.000,00", "1.000.000,0000", "1.000.000,00"},
    {"-2", "-2,00", "-2,0000", "-2,00"},
    {"-1234567.891", "-1.234.567,89", "-1.234.567,8910", "-1.234.567,891"},
    {"999", "999,00", "999,0000", "999,00"},
    {"1000", "1.000,00", "1.000,0000", "1.000,00"},
    {"000123.40", "123,40", "123,4000", "123,40"},
    {"99999999999999999999.99", "99.999.999.999.999.999.999,99", "99.999.999.999.999.999.999,9900",
     "99.999.999.999.999.999.999,99"},  // every digit, however many
    {"12345678.12", "12.345.678,12", "12.345.678,1200", "12.345.678,12"},
    {"5.0000000000", "5,00", "5,0000", "5,00"},
    {"1.2345", "1,23", "1,2345", "1,2345"},
    {"1.23450", "1,23", "1,2345", "1,2345"},
    {"0.0000000001", "0,00", "0,0000", "0,0000000001"},
    // Forms of the literal.
    {".5", "0,50", "0,5000", "0,50"},
    {"7.", "7,00", "7,0000", "7,00"},
    {"+1.5", "1,50", "1,5000", "1,50"},
    {"0", "0,00", "0,0000", "0,00"},
    {"  1.5\t\n", "1,50", "1,5000", "1,50"},
    {"\u00A01.5\u00A0", "1,50", "1,5000", "1,50"},
    {"\u3000\u20031.5\u2028", "1,50", "1,5000", "1,50"},
    {"", "", "", ""},
    {" \u00A0", "", "", ""},
    // Rounding on the decimal digits: to the nearest, an exact tie to the even digit.
    {"2.675", "2,68", "2,6750", "2,675"},
    {"0.005", "0,00", "0,0050", "0,005"},
    {"0.004999", "0,00", "0,0050", "0,004999"},
    {"-1234.565", "-1.234,56", "-1.234,5650", "-1.234,565"},
    {"0.125", "0,12", "0,1250", "0,125"},
    {"0.135", "0,14", "0,1350", "0,135"},
    {"0.375", "0,38", "0,3750", "0,375"},
    {"0.625", "0,62", "0,6250", "0,625"},
    {"0.1251", "0,13", "0,1251", "0,1251"},
    {"1.005", "1,00", "1,0050", "1,005"},
    {"1.015", "1,02", "1,0150", "1,015"},
    {"0.03125", "0,03", "0,0312", "0,03125"},
    {"0.09375", "0,09", "0,0938", "0,09375"},
    {"-0.015", "-0,02", "-0,0150", "-0,015"},
    {"999.995", "1.000,00", "999,9950", "999,995"},
    {"9.999995", "10,00", "10,0000", "9,999995"},
    {"0.00000000005", "0,00", "0,0000", "0,00"},
    {"0.00000000015", "0,00", "0,0000", "0,0000000002"},
    {"1.99999999995", "2,00", "2,0000", "2,00"},
    // A zero carries no sign, whatever was rounded away.
    {"-0", "0,00", "0,0000", "0,00"},
    {"-0.0", "0,00", "0,0000", "0,00"},
    {"-0.001", "0,00", "-0,0010", "-0,001"},
    {"-0.005", "0,00", "-0,0050", "-0,005"},
    {"-0.00004", "0,00", "0,0000", "-0,00004"},
};

TEST(FmtDecimal, Tabela) {
    for (const auto& c : CASOS_DECIMAL) {
        SCOPED_TRACE("'" + c.texto + "'");
        EXPECT_EQ(fmt_money(c.texto), c.money);
        EXPECT_EQ(fmt_qtd(c.texto), c.qtd);
        EXPECT_EQ(fmt_unitario(c.texto), c.unitario);
        EXPECT_TRUE(decimal_valido(c.texto) || c.money.empty());
    }
}

// The other decimals the DANFE prints with: quantities and prices with the decimals the
// document carries (2 to 10), rates (2 to 4, trailing zeros dropped), and any other.
TEST(FmtDecimal, CasasMinimasEMaximas) {
    struct Caso {
        std::string texto;
        int min, max;
        bool aparar;
        std::string esperado;
    } casos[] = {
        {"0.1", 2, 10, false, "0,10"},
        {"2.0000", 2, 10, false, "2,0000"},
        {"5.0000000000", 2, 10, false, "5,0000000000"},
        {"1.123456789012", 2, 10, false, "1,1234567890"},
        {"1.123456789052", 2, 10, false, "1,1234567891"},
        {"1.99999999995", 2, 10, false, "2,0000000000"},
        {"18.0000", 2, 4, true, "18,00"},
        {"4.6500", 2, 4, true, "4,65"},
        {"0.76254", 2, 4, true, "0,7625"},
        {"0.76255", 2, 4, true, "0,7626"},
        {"0.5", 0, 0, false, "0"},
        {"1.5", 0, 0, false, "2"},
        {"2.5", 0, 0, false, "2"},
        {"-2.5", 0, 0, false, "-2"},
        {"9.5", 0, 0, false, "10"},
        {".5", 0, 0, false, "0"},
        {"1234", 0, 0, false, "1.234"},
        {"0.125", 1, 1, false, "0,1"},
        {"1234.5678", 3, 3, false, "1.234,568"},
        {"1.000", 0, 3, true, "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.texto + "' " + std::to_string(c.min) + ".." + std::to_string(c.max));
        EXPECT_EQ(fmt_decimal(c.texto, c.min, c.max, c.aparar), c.esperado);
    }
}

// What is not a decimal literal is never printed as a number, nor as 0,00.
TEST(FmtDecimal, TextoQueNaoEDecimalFalhaNomeandoOValor) {
    const std::pair<std::string, std::string> casos[] = {
        {"1,50", "1,50"},
        {"1,5", "1,5"},
        {"abc", "abc"},
        {"1.234,56", "1.234,56"},
        {"1,234.56", "1,234.56"},
        {"0x1A", "0x1A"},
        {"1_000", "1_000"},
        {"1e3", "1e3"},
        {"1.5e-3", "1.5e-3"},
        {"inf", "inf"},
        {"NaN", "NaN"},
        {"-", "-"},
        {"+", "+"},
        {".", "."},
        {"-.", "-."},
        {"1.2.3", "1.2.3"},
        {"--1", "--1"},
        {"+-1", "+-1"},
        {"R$ 10", "R$ 10"},
        {"1 000", "1 000"},
        {"\u200B1.5", "\u200B1.5"},  // zero-width space is not white space
        {" 1,50\u00A0", "1,50"},
    };
    for (const auto& [texto, na_mensagem] : casos) {
        SCOPED_TRACE("'" + texto + "'");
        EXPECT_FALSE(decimal_valido(texto));
        const std::string esperada = "valor inválido: '" + na_mensagem + "'";
        EXPECT_EQ(mensagem_de_erro([&] { fmt_money(texto); }), esperada);
        EXPECT_EQ(mensagem_de_erro([&] { fmt_qtd(texto); }), esperada);
        EXPECT_EQ(mensagem_de_erro([&] { fmt_unitario(texto); }), esperada);
        EXPECT_EQ(mensagem_de_erro([&] { fmt_decimal(texto, 2, 10); }), esperada);
        EXPECT_EQ(mensagem_de_erro([&] { exigir_decimal("vNF", texto); }),
                  "valor inválido em vNF: '" + na_mensagem + "'");
    }
    EXPECT_EQ(exigir_decimal("vNF", " 1.50\u00A0"), "1.50");
    EXPECT_EQ(exigir_decimal("vNF", ""), "");
}

TEST(FmtDecimal, PositivoESoma) {
    const std::pair<std::string, bool> positivos[] = {
        {"1.50", true}, {"0.001", true}, {"0.00", false}, {"-1", false}, {"-0.00", false}, {"", false},
    };
    for (const auto& [texto, positivo] : positivos) EXPECT_EQ(decimal_positivo(texto), positivo) << texto;
    EXPECT_EQ(mensagem_de_erro([] { decimal_positivo("1,50"); }), "valor inválido: '1,50'");

    struct Soma {
        std::string a, b, soma;
    } somas[] = {
        {"1.5", "2.25", "3.75"},       {"15.00", "2.50", "17.50"},
        {"0.00", "7", "7.00"},         {"", "", "0"},
        {"999.99", "0.01", "1000.00"}, {"-1.5", "1", "-0.5"},
        {"1", "-1.5", "-0.5"},         {"-1", "1", "0"},
        {"-2", "-3.5", "-5.5"},        {" 1 ", "+2", "3"},
        {".5", "7.", "7.5"},           {"99999999999999999999.99", "0.01", "100000000000000000000.00"},
    };
    for (const auto& c : somas) {
        EXPECT_EQ(somar_decimais(c.a, c.b), c.soma) << c.a << " + " << c.b;
        EXPECT_EQ(somar_decimais(c.b, c.a), c.soma) << c.b << " + " << c.a;
    }
    EXPECT_EQ(mensagem_de_erro([] { somar_decimais("1", "1,5"); }), "valor inválido: '1,5'");
}

TEST(FmtInteiro, MilharesAgrupados) {
    const std::pair<std::uint64_t, std::string> casos[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1.000"},
        {1234567, "1.234.567"},
        {std::numeric_limits<std::uint64_t>::max(), "18.446.744.073.709.551.615"},
    };
    for (const auto& [n, esperado] : casos) EXPECT_EQ(fmt_inteiro(n), esperado) << n;
}

TEST(AgruparMilhares, GruposDeTresAPartirDaDireita) {
    const std::pair<std::string, std::string> casos[] = {
        {"", ""}, {"1", "1"}, {"123", "123"}, {"1234", "1.234"}, {"123456", "123.456"}, {"1234567", "1.234.567"},
    };
    for (const auto& [digitos, esperado] : casos) EXPECT_EQ(agrupar_milhares(digitos, '.'), esperado) << digitos;
    EXPECT_EQ(agrupar_milhares("1234567", ' '), "1 234 567");
}

struct CasoData {
    std::string entrada;
    std::string data_hora, data, hora;
};

const CasoData CASOS_DATA[] = {
    {"2024-03-05T14:07:09-03:00", "05/03/2024 14:07:09", "05/03/2024", "14:07:09"},
    {"2018-08-17T15:29:34-03:00", "17/08/2018 15:29:34", "17/08/2018", "15:29:34"},
    {"2024-03-05T23:30:00-05:00", "05/03/2024 23:30:00", "05/03/2024", "23:30:00"},  // no time-zone conversion
    {"2024-03-05", "05/03/2024", "05/03/2024", ""},
    {"2024-03-05T10:00", "05/03/2024 10:00", "05/03/2024", "10:00"},
    {"2024-03-05T10:00-03:00", "05/03/2024 10:00", "05/03/2024", "10:00"},
    {"2024-03-05T14:07:09.123+01:00", "05/03/2024 14:07:09", "05/03/2024", "14:07:09"},
    {"\u00A0 2024-03-05T14:07:09Z\n", "05/03/2024 14:07:09", "05/03/2024", "14:07:09"},
    {"", "", "", ""},
    {" \u00A0", "", "", ""},
};

TEST(FmtData, Tabela) {
    for (const auto& c : CASOS_DATA) {
        SCOPED_TRACE("'" + c.entrada + "'");
        EXPECT_EQ(fmt_data(c.entrada), c.data_hora);
        EXPECT_EQ(fmt_data_only(c.entrada), c.data);
        EXPECT_EQ(fmt_hora(c.entrada), c.hora);
        EXPECT_EQ(exigir_data("dhEmi", c.entrada), std::string(aparar(c.entrada)));
    }
}

TEST(FmtData, DataMalFormadaFalhaNomeandoOValor) {
    const std::pair<std::string, std::string> casos[] = {
        {"05/03/2024T10:00", "05/03/2024T10:00"},
        {"05/03/2024", "05/03/2024"},
        {"2024-03-05-01T10:00", "2024-03-05-01T10:00"},
        {"2024-03T10:00", "2024-03T10:00"},
        {"20240305T100000", "20240305T100000"},
        {"T10:00", "T10:00"},
        {"2024-03-05T", "2024-03-05T"},
        {"2024-03-05t10:00", "2024-03-05t10:00"},
        {"2024-03-05 10:00:00", "2024-03-05 10:00:00"},
        {"2024-03-05T10", "2024-03-05T10"},
        {"2024-03-05T10:00:00T11", "2024-03-05T10:00:00T11"},
        {"2024-03-05T10:00:00-0300", "2024-03-05T10:00:00-0300"},
        {"2024-03-05T\u00E9\u00E9:00:00", "2024-03-05T\u00E9\u00E9:00:00"},
        {"--T", "--T"},
        {" 2024/03/05T10:00\u00A0", "2024/03/05T10:00"},
    };
    for (const auto& [entrada, na_mensagem] : casos) {
        SCOPED_TRACE("'" + entrada + "'");
        EXPECT_FALSE(data_valida(entrada));
        const std::string esperada = "data/hora inválida: '" + na_mensagem + "'";
        EXPECT_EQ(mensagem_de_erro([&] { fmt_data(entrada); }), esperada);
        EXPECT_EQ(mensagem_de_erro([&] { fmt_data_only(entrada); }), esperada);
        EXPECT_EQ(mensagem_de_erro([&] { fmt_hora(entrada); }), esperada);
        EXPECT_EQ(mensagem_de_erro([&] { exigir_data("dhEmi", entrada); }),
                  "data/hora inválida em dhEmi: '" + na_mensagem + "'");
    }
}

struct CasoTexto {
    std::string entrada;
    std::string esperado;
};

TEST(FmtCpfCnpj, Tabela) {
    const CasoTexto casos[] = {
        {"12345678901", "123.456.789-01"},
        {"  12345678000195  ", "12.345.678/0001-95"},
        {"\u00A012345678901\t", "123.456.789-01"},
        {"123456789012", "123456789012"},
        {" 1234567890 ", "1234567890"},
        {"abcdefghijk", "abc.def.ghi-jk"},                   // no digit or check-digit test
        {"1234567890\u00E9", "123.456.789-0\u00E9"},         // 11 characters, 12 bytes
        {"123456789\u00E9", "123456789\u00E9"},              // 10 characters, 11 bytes
        {"1234567800019\u00E3", "12.345.678/0001-9\u00E3"},  // 14 characters, 15 bytes
        {"123456780001\u00E3", "123456780001\u00E3"},        // 13 characters, 14 bytes
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.entrada + "'");
        EXPECT_EQ(fmt_cpf_cnpj(c.entrada), c.esperado);
    }
}

TEST(FmtCep, Tabela) {
    const CasoTexto casos[] = {
        {"01310100", "01310-100"},
        {" 01310100\u00A0", "01310-100"},
        {"01310-100", "01310-100"},
        {"0131010", "0131010"},
        {"0131010\u00E3", "01310-10\u00E3"},  // 8 characters, 9 bytes
        {"013101\u00E3", "013101\u00E3"},     // 7 characters, 8 bytes
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.entrada + "'");
        EXPECT_EQ(fmt_cep(c.entrada), c.esperado);
    }
}

TEST(FmtChave, Tabela) {
    const CasoTexto casos[] = {
        {"35240312345678000195650010000000011234567890", "3524 0312 3456 7800 0195 6500 1000 0000 0112 3456 7890"},
        {"123456", "1234 56"},
        {" 123456\u00A0", "1234 56"},
        {"1234", "1234"},
        {"12345678", "1234 5678"},
        {"1", "1"},
        {"", ""},
        {"12\u00E94567", "12\u00E94 567"},
        {"\u00E3\u00E9\u00ED\u00F5\u00FA", "\u00E3\u00E9\u00ED\u00F5 \u00FA"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE("'" + c.entrada + "'");
        EXPECT_EQ(fmt_chave(c.entrada), c.esperado);
    }
}

// Puts the global C and C++ locales back however the test ends.
class LocaleGlobal {
public:
    explicit LocaleGlobal(const std::locale& novo)
        : _c_anterior(std::setlocale(LC_ALL, nullptr)), _cpp_anterior(std::locale::global(novo)) {}
    ~LocaleGlobal() {
        std::locale::global(_cpp_anterior);
        std::setlocale(LC_ALL, _c_anterior.c_str());
    }
    LocaleGlobal(const LocaleGlobal&) = delete;
    LocaleGlobal& operator=(const LocaleGlobal&) = delete;

private:
    std::string _c_anterior;  // read before the swap: std::locale::global also sets the C locale
    std::locale _cpp_anterior;
};

// The window runs under the user's pt_BR locale; every result must stay the same.
TEST(Formatacao, IndependeDoLocaleGlobal) {
#ifdef _WIN32
    // Windows' C runtime knows the locale by its Windows name; libstdc++ there has only "C".
    struct CRestaurado {
        std::string anterior = std::setlocale(LC_ALL, nullptr);
        ~CRestaurado() { std::setlocale(LC_ALL, anterior.c_str()); }
    } guarda;
    if (!std::setlocale(LC_ALL, "Portuguese_Brazil.1252")) GTEST_SKIP() << "locale Portuguese_Brazil indisponível";
#else
    // The window runs under the user's pt_BR locale. Where it is not generated on this
    // machine, compile it into a private folder (glibc reads LOCPATH at setlocale time).
    static talvora::teste::PastaTemporaria locais;
    std::locale pt_br;
    try {
        pt_br = std::locale("pt_BR.UTF-8");
    } catch (const std::runtime_error&) {
        talvora::teste::executar({"localedef", "-i", "pt_BR", "-f", "UTF-8", (locais / "pt_BR.UTF-8").string()});
        setenv("LOCPATH", locais.caminho().c_str(), 1);
        try {
            pt_br = std::locale("pt_BR.UTF-8");
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "locale pt_BR.UTF-8 indisponível (localedef falhou)";
        }
    }
    LocaleGlobal guarda(pt_br);
#endif
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");

    for (const auto& c : CASOS_DECIMAL) {
        SCOPED_TRACE("'" + c.texto + "'");
        EXPECT_EQ(fmt_money(c.texto), c.money);
        EXPECT_EQ(fmt_qtd(c.texto), c.qtd);
        EXPECT_EQ(fmt_unitario(c.texto), c.unitario);
    }
    for (const auto& c : CASOS_DATA) EXPECT_EQ(fmt_data(c.entrada), c.data_hora);
    EXPECT_EQ(fmt_inteiro(1234567), "1.234.567");
}

}  // namespace
