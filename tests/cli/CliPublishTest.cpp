#include "tests/app/TempDir.h"
#include "tests/app/TestServer.h"
#include "tests/cli/CliRunner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

using namespace zarvik;
using zarvik::test::Invoke;
using zarvik::test::ReadAll;
using zarvik::test::TCliResult;
using zarvik::test::TTempDir;
using zarvik::test::TTestServer;

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Secret = "Pw-7c2f91-secret";

// A project with four pages exported into "site", published to a pyftpdlib server whose user
// "anna" has the password Secret. HOME points into the test's folder, so that anything the tool
// might leave in the user's files is found there.
class CliPublish : public testing::Test
{
protected:
    void SetUp() override
    {
        FProject = FDir.File("p.sgp");
        ASSERT_EQ(Invoke({"new", FProject}).Code, 0);
        for (int i = 0; i < 4; ++i)
            ASSERT_EQ(Invoke({"add-page", FProject}).Code, 0);
        fs::create_directories(FDir.Path() / "site");
        fs::create_directories(FDir.Path() / "home");
        fs::create_directories(FDir.Path() / "served");
        FSite = (FDir.Path() / "site").string();
        ASSERT_EQ(Invoke({"set", FProject, "SavePath=" + FSite}).Code, 0);
        const char *home = std::getenv("HOME");
        FOldHome = home != nullptr ? home : "";
        ::setenv("HOME", FDir.File("home").c_str(), 1);
        ::unsetenv("ZARVIK_PUBLISH_PASSWORD");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        FServer = std::make_unique<TTestServer>(
            std::vector<std::string>{std::string(ZARVIK_TEST_SERVERS) + "/ftp-server.py", FDir.File("served"),
                                     "anna", std::string(Secret)});
        FPasswordFile = FDir.Write("password", std::string(Secret) + "\n");
        ASSERT_EQ(Invoke({"set", FProject, "--publish-target",
                          "ftp://anna@127.0.0.1:" + std::to_string(FServer->Port()) + "/www"})
                      .Code,
                  0);
    }
    void TearDown() override
    {
        FServer.reset();
        ::setenv("HOME", FOldHome.c_str(), 1);
        ::unsetenv("ZARVIK_PUBLISH_PASSWORD");
    }

    TCliResult Publish(std::vector<std::string> extra = {})
    {
        // The server speaks plain FTP, whose warning --yes answers.
        std::vector<std::string> args = {"publish", FProject};
        args.insert(args.end(), extra.begin(), extra.end());
        if (std::find(args.begin(), args.end(), "--no-yes") == args.end())
            args.push_back("--yes");
        else
            args.erase(std::find(args.begin(), args.end(), "--no-yes"));
        return Invoke(args);
    }
    fs::path Served() const { return FDir.Path() / "served" / "www"; }

    TTempDir FDir;
    std::string FProject;
    std::string FSite;
    std::string FPasswordFile;
    std::string FOldHome;
    std::unique_ptr<TTestServer> FServer;
};

// Every file under `root` that holds `needle`.
std::vector<std::string> FilesHolding(const fs::path &root, std::string_view needle)
{
    std::vector<std::string> found;
    for (const auto &entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && ReadAll(entry.path().string()).find(needle) != std::string::npos)
            found.push_back(entry.path().string());
    }
    return found;
}

TEST(CliPublishTarget, SetStoresTheTargetAndRefusesWrongValues)
{
    TTempDir dir;
    const std::string project = dir.File("p.sgp");
    ASSERT_EQ(Invoke({"new", project}).Code, 0);

    const TCliResult early = Invoke({"set", project, "--passive", "off"});
    EXPECT_EQ(early.Code, 2);
    EXPECT_EQ(early.Err.rfind("zarvik-cli: сначала укажите адрес публикации (--publish-target)\n", 0), 0u);

    ASSERT_EQ(Invoke({"set", project, "--publish-target", "sftp://anna@example.ru:2222/www/", "--passive",
                      "off", "--tls-max", "1.2", "--trust-fingerprint",
                      "SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="})
                  .Code,
              0);
    EXPECT_EQ(ReadAll(dir.File("p.zarvik.json")),
              "{\n  \"baseUrl\": \"\",\n  \"sitemap\": false,\n  \"robots\": false,\n  \"publish\": {\n"
              "    \"address\": \"sftp://anna@example.ru:2222/www\",\n    \"passive\": false,\n"
              "    \"tlsMax\": \"1.2\",\n"
              "    \"fingerprint\": \"SHA256:ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0\"\n  }\n}\n");

    // Another server does not inherit the identity pinned for the old one.
    ASSERT_EQ(Invoke({"set", project, "--publish-target", "sftp://anna@other.ru/www"}).Code, 0);
    EXPECT_EQ(ReadAll(dir.File("p.zarvik.json")).find("fingerprint"), std::string::npos);

    const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
        {{"--passive", "yes"}, "zarvik-cli: --passive принимает значения on или off, а не «yes»\n"},
        {{"--tls-max", "1.1"}, "zarvik-cli: --tls-max принимает значения 1.2 или 1.3, а не «1.1»\n"},
        {{"--trust-fingerprint", "MD5:aa"},
         "zarvik-cli: --trust-fingerprint ждёт отпечаток вида SHA256:…, а не «MD5:aa»\n"},
    };
    for (const auto &[options, message] : wrong) {
        std::vector<std::string> args = {"set", project};
        args.insert(args.end(), options.begin(), options.end());
        const TCliResult result = Invoke(args);
        EXPECT_EQ(result.Code, 2);
        EXPECT_EQ(result.Err.rfind(message, 0), 0u) << result.Err;
    }
    const TCliResult secret = Invoke({"set", project, "--publish-target", "ftps://anna:hunter2@example.ru/"});
    EXPECT_EQ(secret.Code, 1);
    EXPECT_EQ(secret.Err, "error: Адрес публикации \"ftps://anna:hunter2@example.ru/\" не подходит: пароль в "
                          "адресе не хранится: уберите его после двоеточия.\n");
    EXPECT_EQ(ReadAll(dir.File("p.zarvik.json")).find("hunter2"), std::string::npos);
}

TEST_F(CliPublish, DryRunSendsNothingThenPublishSendsAllAndTheNextNothing)
{
    const TCliResult dry = Publish({"--dry-run", "--password-file", FPasswordFile});
    EXPECT_EQ(dry.Code, 0) << dry.Err;
    EXPECT_NE(dry.Out.find("Загрузить\tpage1.html\t"), std::string::npos) << dry.Out;
    EXPECT_NE(dry.Out.find("Загрузить: 5 ("), std::string::npos) << dry.Out;
    EXPECT_FALSE(fs::exists(Served()));

    const TCliResult first = Publish({"--password-file", FPasswordFile});
    EXPECT_EQ(first.Code, 0) << first.Err;
    EXPECT_NE(first.Out.find("Загружено: 5, заменено: 0, удалено: 0, без изменений: 0, с ошибкой: 0\n"),
              std::string::npos)
        << first.Out;
    for (const char *name : {"index.html", "page1.html", "page2.html", "page3.html", "style.css"})
        EXPECT_EQ(ReadAll((Served() / name).string()), ReadAll(FSite + "/" + name)) << name;

    ::setenv("ZARVIK_PUBLISH_PASSWORD", std::string(Secret).c_str(), 1);
    const TCliResult second = Publish();
    EXPECT_EQ(second.Code, 0) << second.Err;
    EXPECT_NE(second.Out.find("Сервер уже в порядке: отправлять нечего.\n"), std::string::npos) << second.Out;

    // The password reached no file: not the settings, the export folder, the journal or HOME.
    for (const TCliResult &run : {dry, first, second})
        EXPECT_EQ((run.Out + run.Err).find(Secret), std::string::npos);
    fs::remove(FPasswordFile);
    EXPECT_EQ(FilesHolding(FDir.Path(), Secret), std::vector<std::string>{});
}

TEST_F(CliPublish, SitemapAndRobotsWrittenAfterTheExportGoUpButAUsersOwnRobotsDoesNot)
{
    ASSERT_EQ(Invoke({"set", FProject, "--base-url", "https://ogorod.example.ru/", "--sitemap", "on",
                      "--robots", "on"})
                  .Code,
              0);
    const TCliResult first = Publish({"--password-file", FPasswordFile});
    ASSERT_EQ(first.Code, 0) << first.Err;
    EXPECT_NE(first.Out.find("Загружено: 7, заменено: 0"), std::string::npos) << first.Out;
    for (const char *name : {"sitemap.xml", "robots.txt"}) {
        ASSERT_TRUE(fs::exists(FSite + "/" + name)) << name;
        EXPECT_EQ(ReadAll((Served() / name).string()), ReadAll(FSite + "/" + name)) << name;
    }

    // A robots.txt of the user's own in the export folder is neither replaced nor sent.
    std::ofstream(FSite + "/robots.txt", std::ios::trunc) << "User-agent: *\nDisallow: /private/\n";
    const TCliResult second = Publish({"--password-file", FPasswordFile});
    ASSERT_EQ(second.Code, 0) << second.Err;
    EXPECT_NE(second.Out.find("удалено: 1"), std::string::npos) << second.Out;
    EXPECT_FALSE(fs::exists(Served() / "robots.txt"));
    EXPECT_EQ(ReadAll(FSite + "/robots.txt"), "User-agent: *\nDisallow: /private/\n");
}

TEST_F(CliPublish, WrongPasswordAndMissingPasswordFailWithAdvice)
{
    const std::string wrong = FDir.Write("wrong", "nope\n");
    const TCliResult login = Publish({"--password-file", wrong});
    EXPECT_EQ(login.Code, 1);
    EXPECT_NE(
        login.Err.find("error: Сервер 127.0.0.1 не принял имя пользователя \"anna\" или пароль. Проверьте "
                       "их.\n"),
        std::string::npos)
        << login.Err;

    const TCliResult none = Publish();
    EXPECT_EQ(none.Code, 1);
    EXPECT_NE(
        none.Err.find("error: Нет пароля для anna@127.0.0.1: укажите --password-file, переменную "
                      "ZARVIK_PUBLISH_PASSWORD, сохраните его в хранилище паролей или запустите команду в "
                      "терминале.\n"),
        std::string::npos)
        << none.Err;
}

TEST_F(CliPublish, DeletionsOverTheCapNeedYesAndSpareTheUsersFiles)
{
    ASSERT_EQ(Publish({"--password-file", FPasswordFile}).Code, 0);
    // Without --yes, plain FTP's warning stops the run before anything is sent.
    const TCliResult warned = Publish({"--password-file", FPasswordFile, "--no-yes"});
    EXPECT_EQ(warned.Code, 1);
    EXPECT_NE(warned.Err.find("warning: FTP без шифрования передаёт пароль и файлы открытым текстом"),
              std::string::npos);
    std::ofstream((Served() / "own.txt").string()) << "the user's";
    // Two pages fewer: the next export leaves their files behind, the publish deletes them remotely.
    ASSERT_EQ(Invoke({"set", FProject, "SavePath=" + FSite}).Code, 0);
    auto generator = test::OpenProject(FProject);
    generator->Pages().Delete(generator->Pages().Count() - 1);
    generator->Pages().Delete(generator->Pages().Count() - 1);
    SaveProject(FProject, *generator);
    fs::remove(FSite + "/page2.html");
    fs::remove(FSite + "/page3.html");

    // Asked on a terminal: yes to plain FTP, no to the deletions.
    const TCliResult asked =
        Invoke({"publish", FProject, "--password-file", FPasswordFile, "--max-deletes", "1"}, "y\nn\n", true);
    EXPECT_EQ(asked.Code, 1);
    EXPECT_NE(asked.Err.find("Публикация удалит на сервере файлов: 2, больше предела 1. Удалить их?"),
              std::string::npos)
        << asked.Err;
    EXPECT_TRUE(fs::exists(Served() / "page3.html"));

    const TCliResult yes = Publish({"--password-file", FPasswordFile, "--max-deletes", "1"});
    EXPECT_EQ(yes.Code, 0) << yes.Err;
    EXPECT_FALSE(fs::exists(Served() / "page2.html"));
    EXPECT_FALSE(fs::exists(Served() / "page3.html"));
    EXPECT_EQ(ReadAll((Served() / "own.txt").string()), "the user's");
}

} // namespace
