#pragma once
// The widget of a design surface (`TDesign`): the panel with its grid and the element widgets,
// the rubber band and the frames' resize outlines drawn over the elements, and the design's
// popup menu while the panel is edited. Selecting, moving, sizing and the rest happen in the
// model; this view shows them.
#include <QWidget>

#include "panel/framework/Design.h"
#include "panel/framework/ui/FP_ElementView.h"

class QMenu;

class TDesignView : public TFP_ElementView {
  Q_OBJECT
public:
  TDesignView(TDesign& model, QWidget* parent);
  ~TDesignView() override;
  // Null once the model is gone.
  TDesign* Design() const;

  // The popup menu as it opens now (entries with the command in their data); for tests.
  QMenu* BuildPopupMenu(QWidget* parent);

protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;

private:
  class TOverlay;
  void OverlayChanged();
  TOverlay* overlay_;
};

// Registers the views of designs and selection frames by their class names; the front-panel
// window does it when it is created.
void RegisterDesignViews();
