#pragma once
// Restriction layers of the template classes: each takes one aspect of an item or dialog away from its
// users; the class built on the layer (the owner of the item or the dialog itself) still sets it.
// They add no data.

// The window class of the item is fixed.
template <class Item> class TNoClassTmpl : public Item
{
public:
    using Item::Item;

protected:
    using Item::SetClassAtom;
    using Item::SetClassName;
};

// The item's size is set by its owner.
template <class Item> class TNoSizeTmpl : public Item
{
public:
    using Item::Item;

protected:
    using Item::SetSize;
};

// The position of the item or dialog is computed by the layout.
template <class Item> class TNoPosTmpl : public Item
{
public:
    using Item::Item;

protected:
    using Item::SetPos;
};

// The dialog manages its item list itself.
template <class Dlg> class TNoItemTmpl : public Dlg
{
public:
    using Dlg::Dlg;

protected:
    using Dlg::AddItem;
    using Dlg::ClearItems;
};

// The raw template image is not offered to the dialog's users.
template <class Dlg> class TNoMakeTmpl : public Dlg
{
public:
    using Dlg::Dlg;

protected:
    using Dlg::Build;
};
