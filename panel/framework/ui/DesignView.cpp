/*
 * Shows a design and draws the rubber band and the frames' resize outlines on a transparent child
 * widget above the elements. The model calls back when an outline changes, and the view then
 * resizes, shows or hides, raises and repaints that overlay. The popup menu is built from the
 * model's item list, and the chosen entry goes back to the model as a command with its tag. The
 * model can disappear before the view, so the design pointer is tested before use.
 */
#include "panel/framework/ui/DesignView.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>

#include "panel/framework/ui/SelectionFrame.h"

namespace {

// Swaps reversed edges, so Left 50 and Right 20 become 20 and 50. The pixel offsets added by the
// painting code would otherwise go the wrong way.
TRect Normalised(TRect r) {
  if (r.Left > r.Right) std::swap(r.Left, r.Right);
  if (r.Top > r.Bottom) std::swap(r.Top, r.Bottom);
  return r;
}

}  // namespace

// Draws over the element widgets and lets the mouse through to them.
class TDesignView::TOverlay : public QWidget {
public:
  explicit TOverlay(TDesignView* owner) : QWidget(owner), owner_(owner) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    TDesign* d = owner_->Design();
    if (!d) return;
    QPainter p(this);
    if (d->RubberBandShown) {
      TRect b = Normalised(d->RubberBand);
      // The band grown by 1 px to the left and top and 2 px to the right and bottom.
      DrawDottedOutline(p, TRect{b.Left - 1, b.Top - 1, b.Right + 2, b.Bottom + 2});
    }
    for (TSizer* s : d->Sizers()) {
      if (!s->OutlineShown) continue;
      TRect o = Normalised(s->Outline);
      // Drawn one pixel inside on each side: an outline from 10 to 50 is painted from 11 to 49.
      DrawDottedOutline(p, TRect{o.Left + 1, o.Top + 1, o.Right - 1, o.Bottom - 1});
    }
  }

private:
  TDesignView* owner_;
};

TDesignView::TDesignView(TDesign& model, QWidget* parent) : TFP_ElementView(model, parent) {
  overlay_ = new TOverlay(this);
  overlay_->setGeometry(rect());
  overlay_->hide();
  // The callback captures this view, so the destructor has to clear it while the design still
  // exists. The design has a single slot, so a later view of the same design would replace this
  // callback.
  model.OnOverlayChanged = [this] { OverlayChanged(); };
}

TDesignView::~TDesignView() {
  if (TDesign* d = Design()) d->OnOverlayChanged = nullptr;
}

// The unchecked cast holds because the constructor accepts nothing but a `TDesign`.
TDesign* TDesignView::Design() const { return static_cast<TDesign*>(Model()); }

// The overlay is visible just while a band or at least one outline is shown. It is raised each
// time because element widgets created after it would otherwise lie above it.
void TDesignView::OverlayChanged() {
  TDesign* d = Design();
  bool any = d && d->RubberBandShown;
  if (d)
    for (TSizer* s : d->Sizers()) any = any || s->OutlineShown;
  overlay_->setGeometry(rect());
  overlay_->setVisible(any);
  if (any) overlay_->raise();
  overlay_->update();
}

void TDesignView::resizeEvent(QResizeEvent* e) {
  TFP_ElementView::resizeEvent(e);
  overlay_->setGeometry(rect());
}

// Without a model the menu comes back empty, not null.
QMenu* TDesignView::BuildPopupMenu(QWidget* parent) {
  auto* menu = new QMenu(parent);
  TDesign* d = Design();
  if (!d) return menu;
  // A `std::function` lets the lambda call itself for nested submenus.
  std::function<void(QMenu*, const std::vector<TDesignMenuItem>&)> fill =
      [&](QMenu* m, const std::vector<TDesignMenuItem>& items) {
        for (const TDesignMenuItem& it : items) {
          if (it.Command == dcSeparator) {
            m->addSeparator();
            continue;
          }
          // An entry with children becomes a submenu; its own command and tag are not stored.
          if (!it.Items.empty()) {
            QMenu* sub = m->addMenu(ToQString(it.Caption));
            sub->setObjectName(QString::fromStdString(it.Name));
            sub->setEnabled(it.Enabled);
            fill(sub, it.Items);
            continue;
          }
          QAction* a = m->addAction(ToQString(it.Caption));
          a->setObjectName(QString::fromStdString(it.Name));
          a->setEnabled(it.Enabled);
          // Command first, then tag: `contextMenuEvent` reads them by position and expects exactly
          // two values.
          a->setData(QList<QVariant>{it.Command, it.Tag});
        }
      };
  fill(menu, d->PopupMenuItems());
  return menu;
}

void TDesignView::contextMenuEvent(QContextMenuEvent* e) {
  TDesign* d = Design();
  // Ignoring the event lets Qt offer it to the parent widget.
  if (!d || !d->isEditing()) {
    e->ignore();
    return;
  }
  QPointer<TDesignView> self(this);
  QMenu* menu = BuildPopupMenu(this);
  QAction* chosen = menu->exec(e->globalPos());
  // A menu closed without a choice gives an empty list, which the size test below turns into no
  // command.
  QList<QVariant> data = chosen ? chosen->data().toList() : QList<QVariant>{};
  delete menu;
  if (!self || data.size() != 2) return;
  if (TDesign* m = Design()) m->RunMenuCommand(data[0].toInt(), data[1].toInt());
}

// The class name selects the factory, and each cast relies on the model registered under that name
// being of that type.
void RegisterDesignViews() {
  RegisterControlView("TDesign", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TDesignView(static_cast<TDesign&>(m), parent);
  });
  RegisterControlView("TSizer", [](TPanelControl& m, QWidget* parent) -> TControlView* {
    return new TSelectionFrame(static_cast<TSizer&>(m), parent);
  });
}
