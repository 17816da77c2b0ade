// SPDX-License-Identifier: GPL-3.0-or-later
#include "scenes/scene.h"

#include <algorithm>

Scene::~Scene() = default;

void Scene::setSize(QSizeF size)
{
    const QSizeF old = m_size;
    // Stored before the hook runs, so didChangeSize() reads the new size from size() and gets the
    // old one as its argument.
    m_size = size;
    if (old != size)
        didChangeSize(old);
}

void Scene::adopt(std::unique_ptr<Node> node)
{
    // Appending keeps the order of adding, which decides between nodes of equal zPosition.
    m_children.push_back(std::move(node));
}

void Scene::removeChild(const Node *node)
{
    // Pointers returned by addChild() for this node dangle from here on.
    std::erase_if(m_children, [node](const std::unique_ptr<Node> &child) { return child.get() == node; });
}

void Scene::present()
{
    backgroundColor = Qt::black;
    didMove();
}

bool Scene::update(double currentTime, double elapsedSeconds)
{
    return advance(FrameStep::after(currentTime, elapsedSeconds));
}

bool Scene::advance(const FrameStep &)
{
    // A scene that doesn't override this counts as at rest.
    return false;
}

void Scene::setColors(ColorList colors)
{
    // Stored first, so that colorsDidChange() finds the new list in colors().
    m_colors = std::move(colors);
    colorsDidChange();
}

void Scene::setBandCount(int) {}
void Scene::updateWith(const std::vector<float> &) {}
void Scene::updateWaveform(const std::vector<float> &) {}
void Scene::setSensitivity(float) {}
void Scene::setLineThickness(double) {}
void Scene::didChangeSize(QSizeF) {}
