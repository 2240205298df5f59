#pragma once
// What the browser's and the dock's tests share: a small library made in a
// temporary folder, rows found by name, and a host that records what the
// widgets ask of the main window.
#include "library/collection/Collection.h"
#include "library/ui/browser/ColWidget.h"
#include "library/ui/browser/LibraryHost.h"
#include "relief/pattern/Pattern.h"
#include "relief/surface/Surface.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>
#include <memory>

namespace libui {

inline Pattern* ramp(const QString& name, uint16_t top)
{
    const uint16_t h[16] = {0, top, top, 0, top, top, top, top, 0, top, top, 0, 1, 2, 3, 4};
    auto* p = new Pattern(name, 4, 4, h);
    p->setItemName(name, false);
    return p;
}

// The library: data/lib.mpn (categories Birds with Eagle and Owl, Empty
// with a texture only, Stones holding only the empty category Pebbles;
// a texture in the root), data/Loose.ptn, data/sub/Sun.ptn, and the
// library folder with favourites (category Favorites with Leaf, and Fav2
// under it) and an outside collection other.mpn (Rose).
struct Library
{
    QTemporaryDir dir;
    QString data = dir.filePath("data");
    QString lib = dir.filePath("lib");
    QString favorites = lib + "/favorites.mpn";
    QString materials = lib + "/materials.mpn";

    Library()
    {
        QDir().mkpath(data + "/sub");
        QDir().mkpath(lib);
        ColWidget::dataFolder() = data;
        ColWidget::favoritesPath = favorites;
        ColWidget::materialsPath = materials;
        {
            CollectionRef c(Collection::open(data + "/lib.mpn", true));
            const int birds = c->addCategory(0, "Birds");
            const int empty = c->addCategory(0, "Empty");
            const int stones = c->addCategory(0, "Stones");
            c->addCategory(stones, "Pebbles");
            c->addItem(ramp("Eagle", 900), birds);
            c->addItem(ramp("Owl bird", 800), birds);
            c->addItem(new Surface(3), empty);
            c->addItem(new Surface(4), 0);
        }
        EXPECT_TRUE(std::unique_ptr<Pattern>(ramp("Loose", 500))->save(data + "/Loose.ptn"));
        EXPECT_TRUE(std::unique_ptr<Pattern>(ramp("Sun", 500))->save(data + "/sub/Sun.ptn"));
        {
            CollectionRef f(Collection::open(favorites, true));
            const int fav = f->addCategory(0, "Favorites");
            f->addCategory(fav, "Fav2");
            f->addItem(ramp("Leaf", 700), fav);
        }
        {
            CollectionRef o(Collection::open(lib + "/other.mpn", true));
            o->addItem(ramp("Rose", 600), 0);
        }
    }
    ~Library()
    {
        ColWidget::dataFolder() = "data";
        ColWidget::favoritesPath.clear();
        ColWidget::materialsPath.clear();
    }
};

inline ColWidgetItem* rowNamed(QTreeWidget* list, const QString& name)
{
    for (QTreeWidgetItemIterator it(list); *it; ++it)
        if ((*it)->text(0) == name)
            return dynamic_cast<ColWidgetItem*>(*it);
    return nullptr;
}

struct Host : LibraryHost
{
    bool modeller = false;
    bool windowVisible = true;
    QStringList calls;
    bool mainWindowVisible() const override { return windowVisible; }
    bool modellerKnown() const override { return modeller; }
    void openInPatternEmbossa(const Pattern& p) override { calls << "embossa " + p.name; }
    void openInPatternEditor(const Pattern& p) override { calls << "editor " + p.name; }
    void patternDockHidden() override { calls << "hidden"; }
    Host() { LibraryHost::install(this); }
    ~Host() override { LibraryHost::install(nullptr); }
};

} // namespace libui
