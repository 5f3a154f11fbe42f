/*
 * Builds the table of component types once and hands every caller the same read-only instance. The
 * first call to ClientComponents runs a lambda that fills a local registry, first through
 * RegisterElements and then with one Register call for each controller class; later calls return
 * the finished table and register nothing. A new controller needs both its header in the includes
 * and a Register line in the lambda.
 */
#include "app/client_components.hpp"

#include "account/birth_date_picker.hpp"
#include "account/feedback_screen.hpp"
#include "account/user_profile_screen.hpp"
#include "app/demo_screen.hpp"
#include "backend/web_handler_binding.hpp"
#include "home/article_object.hpp"
#include "home/banner_object.hpp"
#include "home/history_content.hpp"
#include "home/history_row.hpp"
#include "home/home_screen.hpp"
#include "home/specials_screen.hpp"
#include "machines/address_offline_row.hpp"
#include "machines/address_row.hpp"
#include "machines/addresses_offline_screen.hpp"
#include "machines/addresses_screen.hpp"
#include "machines/no_internet_screen.hpp"
#include "machines/saved_list_time.hpp"
#include "machines/ui_bubble_popup_quellan.hpp"
#include "purchase/card_binding.hpp"
#include "purchase/card_row.hpp"
#include "purchase/card_to_choose_row.hpp"
#include "purchase/chose_card_pop_up.hpp"
#include "purchase/order_resumer.hpp"
#include "purchase/payment_screen.hpp"
#include "purchase/web_view_window.hpp"
#include "shell/app_manager.hpp"
#include "shell/bottom_bar.hpp"
#include "shell/pop_up.hpp"
#include "shell/screenshot_key.hpp"
#include "signin/agreement_screen.hpp"
#include "signin/city_row.hpp"
#include "signin/code_window_animation.hpp"
#include "signin/login_screen.hpp"
#include "signin/modify_phone_text.hpp"
#include "signin/pick_city_screen.hpp"
#include "signin/settings_screen.hpp"

namespace rorizar {

const ComponentRegistry& ClientComponents() {
  // A function-local static is initialised on first use under the language's own guard, so threads
  // that arrive together still get one complete registry. The reference stays valid until static
  // destruction at program exit.
  static const ComponentRegistry registry = [] {
    ComponentRegistry r;
    RegisterElements(r);
    // Each class is a template argument, so its full definition must come from the includes. The
    // names have to match their declarations letter for letter, HystoryRow and SpecilasScreen
    // included: changing one here alone stops the build.
    r.Register<DemoScreen>();
    r.Register<DemoRow>();
    r.Register<AppManager>();
    r.Register<PopUp>();
    r.Register<BottomBar>();
    r.Register<MakeScreenshotByMouseClick>();
    r.Register<LoginScreen>();
    r.Register<ModifyPhoneText>();
    r.Register<CodeWindowAnimation>();
    r.Register<AgreementScreen>();
    r.Register<PickCityScreen>();
    r.Register<CityRow>();
    r.Register<SettingsScreen>();
    r.Register<UserProfileScreen>();
    r.Register<BirthDatePicker>();
    r.Register<FeedbackScreen>();
    r.Register<WebHandlerBinding>();
    r.Register<NoInternetScreen>();
    r.Register<AddressesOfflineScreen>();
    r.Register<AddressOfflineRow>();
    r.Register<HomeScreen>();
    r.Register<HystoryRow>();
    r.Register<HistoryContent>();
    r.Register<SpecilasScreen>();
    r.Register<BannerObject>();
    r.Register<ArticleObject>();
    r.Register<SavedListTime>();
    r.Register<AddressesScreen>();
    r.Register<AddressRow>();
    r.Register<UIBubblePopupQuellan>();
    r.Register<PaymentScreen>();
    r.Register<ChoseCardPopUp>();
    r.Register<CardToChooseRow>();
    r.Register<WebViewWindow>();
    r.Register<CardRow>();
    r.Register<CardBinding>();
    r.Register<OrderResumer>();
    return r;
  }();
  return registry;
}

}  // namespace rorizar
