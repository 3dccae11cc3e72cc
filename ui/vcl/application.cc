// The parts of the application object that are the same on every backend.

#include "ui/vcl/application.h"

#include <exception>

#include "ui/texts.h"
#include "ui/vcl/dialogs.h"

TApplication* Application = nullptr;

namespace {

// The first Count characters of the UTF-8 text Text.
String FirstCharacters(const String& Text, std::size_t Count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < Text.size(); ++end) {
    const auto byte = static_cast<unsigned char>(Text[end]);
    if ((byte & 0xC0) != 0x80 && seen++ == Count) break;  // a character starts here
  }
  return Text.substr(0, end);
}

}  // namespace

void TApplication::BecomeTheApplication() {
  Application = this;
  SetEventErrorHandler([this] { HandleException(); });
}

void TApplication::ReleaseForms() {
  for (auto form = forms_.rbegin(); form != forms_.rend(); ++form) delete *form;
  if (Application == this) {
    Application = nullptr;
    SetEventErrorHandler(nullptr);
  }
}

int TApplication::Run() {
  if (main_form_ == nullptr) return 0;
  terminated_ = false;
  main_form_->Show();
  return RunMessageLoop();
}

void TApplication::KeepForm(TForm* Form) {
  forms_.push_back(Form);
  if (main_form_ == nullptr) {
    main_form_ = Form;
    Form->OnClose = [this](TObject*) { Terminate(); };
  }
}

void TApplication::HandleException() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& error) {
      ShowException(error.what());
    } catch (...) {
      ShowException(texts::kUnknownError);
    }
  } catch (...) {
    // Showing the box failed too (no memory, say); there is nothing left to
    // tell the user with.
  }
}

void TApplication::ShowException(const String& Message) {
  ShowErrorBox(FirstCharacters(title_, 63), Message + '.');
}
