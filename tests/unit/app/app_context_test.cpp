/*
 * Builds the app context from the embedded front-end table and checks what it carries: the
 * configured names, identifier, version, authors and description, a decoded 32-pixel default
 * window icon, the permission list and the root document.
 */
#include <gtest/gtest.h>

#include "app/app_context.hpp"
#include "assets/embedded_assets.hpp"

TEST(AppContext, CarriesTheIdentityIconAndPermissions) {
  const auto context = quorva::app::build_app_context(quorva::assets::embedded_frontend_assets());
  EXPECT_EQ(context.config.product_name, "Quorva Dashboard");
  EXPECT_EQ(context.config.identifier, "de.brenvik.quorvadashboard");
  EXPECT_EQ(context.identity.name, "Quorva Dashboard");
  EXPECT_EQ(context.identity.version.major, 1u);
  EXPECT_EQ(context.identity.package_name, "quorva-app");
  EXPECT_EQ(context.identity.authors, "Velmora");
  // The en dash between single blanks is three bytes of UTF-8.
  EXPECT_EQ(context.identity.description, "Quorva App \xE2\x80\x93 Velmora");

  ASSERT_TRUE(context.default_window_icon.has_value());
  EXPECT_EQ(context.default_window_icon->width, 32u);
  // Four bytes per pixel, red-green-blue-alpha, so 32 × 32 × 4 = 4096 bytes.
  EXPECT_EQ(context.default_window_icon->rgba.size(), 32u * 32u * 4u);
  EXPECT_EQ(context.permissions.allowed.size(), 94u);
  EXPECT_NE(quorva::assets::asset_find(context.assets, "/index.html"), nullptr);
}
