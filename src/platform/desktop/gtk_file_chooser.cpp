#include "platform/desktop/gtk_file_chooser.hpp"

#include <gtk/gtk.h>

namespace rorizar {
namespace {

// The toolkit's native file chooser, shown without a parent and without holding the caller: it
// answers through its response signal, which the toolkit's per-frame pump delivers.
class NativePictureChooser final : public FileChooser {
 public:
  ~NativePictureChooser() override { Close(); }

  bool Open(const std::string& title, Chosen chosen) override {
    Close();
    native_ = gtk_file_chooser_native_new(title.c_str(), nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                          nullptr, nullptr);
    GtkFileChooser* fileChooser = GTK_FILE_CHOOSER(native_);
    gtk_file_chooser_set_select_multiple(fileChooser, FALSE);
    gtk_file_chooser_set_local_only(fileChooser, TRUE);
    // The pictures the client can read; the chooser takes over the filter.
    GtkFileFilter* pictures = gtk_file_filter_new();
    gtk_file_filter_set_name(pictures, "Pictures (JPEG, PNG)");
    for (const char* type : {"image/jpeg", "image/png"}) {
      gtk_file_filter_add_mime_type(pictures, type);
    }
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.png", "*.JPG", "*.JPEG", "*.PNG"}) {
      gtk_file_filter_add_pattern(pictures, pattern);
    }
    gtk_file_chooser_add_filter(fileChooser, pictures);
    chosen_ = std::move(chosen);
    g_signal_connect(native_, "response", G_CALLBACK(&NativePictureChooser::OnResponse), this);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native_), FALSE);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(native_));
    return true;
  }

  void Close() override {
    if (native_ == nullptr) return;
    g_signal_handlers_disconnect_by_data(native_, this);
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(native_));
    g_object_unref(native_);
    native_ = nullptr;
    chosen_ = nullptr;
  }

 private:
  static void OnResponse(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* self = static_cast<NativePictureChooser*>(data);
    std::optional<std::string> path;
    if (response == GTK_RESPONSE_ACCEPT) {
      if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
        path = name;
        g_free(name);
      }
    }
    Chosen chosen = std::move(self->chosen_);
    // The emission holds its own reference to the dialog, so it may be let go of here.
    self->Close();
    if (chosen) chosen(std::move(path));
  }

  GtkFileChooserNative* native_ = nullptr;
  Chosen chosen_;
};

}  // namespace

std::unique_ptr<FileChooser> MakeGtkFileChooser() {
  return std::make_unique<NativePictureChooser>();
}

}  // namespace rorizar
