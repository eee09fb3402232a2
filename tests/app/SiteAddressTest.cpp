#include "app/SiteAddress.h"

#include "engine/Cp1251.h"
#include "engine/Error.h"
#include "tests/support/Ru.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

using namespace zarvik;
using zarvik::test::Ru;

namespace {

std::string Problem(std::string_view typed)
{
    const std::optional<std::string> problem = BaseUrlProblem(typed);
    return problem ? Cp1251ToUtf8(*problem) : std::string("(accepted)");
}

} // namespace

TEST(BaseUrl, AcceptsHttpAndHttpsAddressesWithAHost)
{
    for (const char *typed :
         {"https://example.ru/", "http://example.ru", "HTTPS://Example.RU:8080/site/", "https://сад.рф/",
          "https://САД.РФ", "http://[::1]:8000/", "https://example.ru/a%20b/", "http://localhost/"})
        EXPECT_EQ(Problem(typed), "(accepted)") << typed;
}

TEST(BaseUrl, RefusesOtherFormsWithTheReason)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ftp://example.ru/", "он должен начинаться с http:// или https://"},
        {"example.ru", "он должен начинаться с http:// или https://"},
        {"https:/example.ru", "он должен начинаться с http:// или https://"},
        {"https://", "в нём не указано имя сервера"},
        {"https:///page/", "в нём не указано имя сервера"},
        {"https://:8080/", "в нём не указано имя сервера"},
        {"https://example.ru/?page=1", "параметры запроса (?) в нём не допускаются"},
        {"https://example.ru/#top", "якорь (#) в нём не допускается"},
        {"https://user:secret@example.ru/", "имя пользователя и пароль в нём не допускаются"},
        {"https://example.ru:0/", "порт должен быть числом от 1 до 65535"},
        {"https://example.ru:65536/", "порт должен быть числом от 1 до 65535"},
        {"https://example.ru:http/", "порт должен быть числом от 1 до 65535"},
        {"https://exa mple.ru/", "пробелы и управляющие символы в нём не допускаются"},
        {"https://example.ru/\t", "пробелы и управляющие символы в нём не допускаются"},
        {"https://exa%6dple.ru/", "имя сервера «exa%6dple.ru» не является допустимым"},
        {"https://[::1/", "имя сервера «[::1» не является допустимым"},
        {"https://[not-ip]/", "имя сервера «[not-ip]» не является допустимым"},
        {"https://a..b/", "имя сервера «a..b» не является допустимым"},
    };
    for (const auto &[typed, reason] : cases)
        EXPECT_EQ(Problem(typed), "Неверный адрес сайта \"" + typed + "\": " + reason) << typed;
}

TEST(BaseUrl, IsWrittenWithTheHostInAceFormAndAFinalSlash)
{
    EXPECT_EQ(PublicBaseUrl("https://сад.рф/"), "https://xn--80ai1b.xn--p1ai/");
    EXPECT_EQ(PublicBaseUrl("https://САД.РФ"), "https://xn--80ai1b.xn--p1ai/");
    EXPECT_EQ(PublicBaseUrl("HTTP://Example.RU:8080/Site"), "http://example.ru:8080/Site/");
    EXPECT_EQ(PublicBaseUrl("https://сад.рф/уголок/"),
              "https://xn--80ai1b.xn--p1ai/%D1%83%D0%B3%D0%BE%D0%BB%D0%BE%D0%BA/");
    EXPECT_EQ(PublicBaseUrl("https://example.ru/a%20b"), "https://example.ru/a%20b/");
    EXPECT_EQ(PublicBaseUrl("http://[::1]:8000"), "http://[::1]:8000/");
    try {
        PublicBaseUrl("https://example.ru/?q");
        FAIL() << "a query was accepted";
    } catch (const EError &e) {
        EXPECT_EQ(
            Cp1251ToUtf8(e.Message()),
            "Неверный адрес сайта \"https://example.ru/?q\": параметры запроса (?) в нём не допускаются");
    }
}

TEST(BaseUrl, PageAddressesJoinTheBaseAndTheEncodedUrl)
{
    EXPECT_EQ(PageAddress("https://example.ru/site/", "index.html"), "https://example.ru/site/");
    EXPECT_EQ(PageAddress("https://example.ru", "page1.html"), "https://example.ru/page1.html");
    EXPECT_EQ(PageAddress("https://example.ru/", "sub/page 2.html"), "https://example.ru/sub/page%202.html");
    EXPECT_EQ(PageAddress("https://example.ru/", Ru("сад.html")),
              "https://example.ru/%D1%81%D0%B0%D0%B4.html");
    EXPECT_EQ(PageAddress("https://example.ru/", "a&b<c>%.html"), "https://example.ru/a%26b%3Cc%3E%25.html");
    EXPECT_EQ(PageAddress("https://example.ru/", "sub/index.html"), "https://example.ru/sub/index.html");
}
