#include <gtest/gtest.h>

#include "settings/settings.h"
#include "settings/webhook_entry.h"

namespace sky {
namespace {

TEST(WebhookEntry, OnlyTheHostOfAnAddressIsShown) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://discord.com/api/webhooks/1/token", "discord.com"},
      {"http://127.0.0.1:8080/hook?key=secret", "127.0.0.1:8080"},
      {"https://user:password@hooks.example#x", "hooks.example"},
      {"https://[::1]:9/h", "[::1]:9"},
      {"ftp://hooks.example/token", ""},
      {"https://hooks example/token", ""},
      {"discord.com/api/webhooks/1/token", ""},
  };
  for (const auto& [url, host] : cases) EXPECT_EQ(WebhookHost(url), host) << url;
}

}  // namespace
}  // namespace sky
