#include <memory>
#include <utility>

#include "platform/desktop/desktop_gallery.hpp"
#include "platform/desktop/gtk_host.hpp"
#include "platform/desktop/gtk_module.hpp"

namespace rorizar {
namespace {

// The toolkit's chooser, made when a pick first needs one: until then no toolkit is loaded.
class OnDemandFileChooser final : public FileChooser {
 public:
  bool Open(const std::string& title, Chosen chosen) override {
    if (!chooser_) {
      GtkModule* gtk = GtkHost::Get();
      if (gtk == nullptr) return false;
      chooser_ = gtk->CreateFileChooser();
    }
    return chooser_ && chooser_->Open(title, std::move(chosen));
  }

  void Close() override {
    if (chooser_) chooser_->Close();
  }

 private:
  std::unique_ptr<FileChooser> chooser_;
};

}  // namespace

std::unique_ptr<FileChooser> MakeDesktopFileChooser() {
  return std::make_unique<OnDemandFileChooser>();
}

}  // namespace rorizar
