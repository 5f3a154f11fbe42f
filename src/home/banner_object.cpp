#include "home/banner_object.hpp"

#include <string>
#include <string_view>
#include <utility>

#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "platform/runtime/waits.hpp"
#include "platform/ui/image.hpp"
#include "platform/web_address.hpp"
#include "shell/notice.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {
void BannerObject::ScrollCellIndex(int cellIndex) {
  index = cellIndex;
  // A later fill replaces one that is still waiting for its banner.
  StopRoutines();
  // Usually the banner is there already and the fill ends before it ever waits.
  Task<void> fill = Fill();
  if (!fill.Done()) StartRoutine(std::move(fill));
}

Task<void> BannerObject::Fill() {
  // A routine of this banner: it ends when the banner is hidden or destroyed, so `this` outlives
  // every resumption.
  for (;;) {
    const ScreenContext ctx(*this);
    if (const Banner* banner = CellEntry<Banner>(index)) {
      RawImage* picture = view().GetComponent<RawImage>();
      if (Button* b = button.Get()) {
        b->onClick.RemoveAllListeners();
        const Weak<BannerObject> self = WeakAs(this);
        b->onClick.AddListener([self] {
          if (BannerObject* target = self.Get()) target->OpenURL();
        });
      }
      WebHandler* web = ctx.FindWeb();
      const std::string address = banner->imgUrl.value_or("");
      if (picture != nullptr && web != nullptr && !address.empty()) {
        web->LoadImageWrapper(
            ForLivingRow(picture->WeakAs(picture),
                         [](RawImage& target, const std::shared_ptr<const Picture>& texture) {
                           target.texture = texture;
                         }),
            address);
      }
      co_return;
    }
    SecondsWait retry = Seconds(kRetrySeconds);
    co_await retry;
  }
}

void BannerObject::OpenURL() {
  const Banner* banner = CellEntry<Banner>(index);
  if (banner == nullptr) {
    platform().log.Warning("Banner " + std::to_string(index) + " is gone; nothing is opened");
    return;
  }
  const std::string url = banner->bannerUrl.value_or("");
  if (!IsWebAddress(url)) {
    // The address itself stays out of the log: it is outside input and may hold line breaks.
    platform().log.Warning("Banner link is not a web address and is not opened");
    return;
  }
  if (!platform().app.OpenURL(url)) ShowNotice(*this, TextId::AddressNotOpened);
}

void BannerObject::OnDisable() {
  if (Button* b = button.Get()) b->onClick.RemoveAllListeners();
  if (auto* picture = view().GetComponent<RawImage>()) picture->texture.reset();
}

}  // namespace rorizar
