/*
 * Fills one list cell with an article: the texts at once, the picture through the client's cache,
 * which may deliver it during the call or later. Hiding the cell lets go of the picture.
 */
#include "home/article_object.hpp"

#include <string>

#include "backend/web_handler.hpp"
#include "platform/platform.hpp"
#include "shell/screen_context.hpp"

namespace rorizar {

void ArticleObject::ScrollCellIndex(int index) {
  const ScreenContext ctx(*this);
  const Articles* shown = CellEntry<Articles>(index);
  if (shown == nullptr) {
    platform().log.Warning("ArticleObject: no article at index " + std::to_string(index));
    return;
  }
  const Articles& article = *shown;
  // A missing title or body becomes empty text, so it replaces what the label held before.
  if (Label* l = header.Get()) l->text = article.title.value_or("");
  if (Label* l = body.Get()) l->text = article.body.value_or("");

  WebHandler* web = ctx.FindWeb();
  const std::string address = article.imgUrl.value_or("");
  if (web == nullptr || address.empty() || img.Unset()) return;
  // The article may be rebuilt before its picture arrives; the picture then goes nowhere.
  web->LoadImageWrapper(
      ForLivingRow(img,
                   [](RawImage& target, const std::shared_ptr<const Picture>& texture) {
                     target.texture = texture;
                   }),
      address);
}

void ArticleObject::OnDisable() {
  // Drops this cell's share of the picture; the next ScrollCellIndex requests it again.
  if (RawImage* picture = img.Get()) picture->texture.reset();
}

}  // namespace rorizar
